// Draws Corvalen's window pictures and icon.
// Usage: make_pictures <template-dir>
// Writes <template-dir>/pictures/*.{png,jpg} and <template-dir>/icon.png.

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int jpeg_quality = 90;
constexpr const char* font_family = "WenQuanYi Zen Hei";

// Channels run from 0 to 1 and are not premultiplied by alpha, which is the form cairo's rgba
// calls take.
struct Colour {
    double r, g, b, a;
};

constexpr Colour rgb(int r, int g, int b, double a = 1.0)
{
    return {r / 255.0, g / 255.0, b / 255.0, a};
}

// Replaces the alpha, it does not multiply it; a caller that wants to fade a translucent colour
// has to scale c.a itself, as draw_constellation() does.
constexpr Colour with_alpha(Colour c, double a) { return {c.r, c.g, c.b, a}; }

// One palette for everything; the ticker bar colour anchors it.
namespace palette {
constexpr Colour sky = rgb(20, 163, 222);
constexpr Colour sky_light = rgb(110, 205, 245);
constexpr Colour navy = rgb(17, 52, 92);
constexpr Colour navy_deep = rgb(10, 33, 62);
constexpr Colour button_top = rgb(30, 104, 164);
constexpr Colour button_bottom = rgb(20, 76, 130);
constexpr Colour button_edge = rgb(52, 138, 200);
constexpr Colour hover_top = rgb(54, 184, 238);
constexpr Colour hover_bottom = rgb(16, 136, 198);
constexpr Colour hover_edge = rgb(168, 228, 252);
// The one translucent palette colour, so the plate below a caption shows through its shadow.
constexpr Colour text_shadow = rgb(4, 28, 56, 0.55);
constexpr Colour close_red = rgb(218, 48, 56);
constexpr Colour close_red_dark = rgb(182, 28, 38);
constexpr Colour white = rgb(255, 255, 255);
constexpr Colour paper = rgb(247, 250, 253);
} // namespace palette

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void add_stop(cairo_pattern_t* p, double offset, Colour c)
{
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// A drawing target; opaque canvases start filled so JPEG export needs no compositing.
struct Canvas {
    int width, height;
    bool alpha;
    // The order of these two members matters: the context is created from the surface, and members
    // are destroyed in reverse, so the context goes first.
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
    std::unique_ptr<cairo_t, ContextDeleter> context;

    Canvas(int w, int h, bool with_alpha)
        : width(w), height(h), alpha(with_alpha),
          surface(cairo_image_surface_create(with_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h)),
          context(cairo_create(surface.get()))
    {
        // Cairo reports failure through a surface in an error state, not a null pointer, so the
        // status has to be asked for.
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cannot create cairo surface");
    }

    cairo_t* cr() const { return context.get(); }

    // Unpremultiplied RGB or RGBA bytes, row by row.
    std::vector<unsigned char> bytes() const
    {
        // Finishes any pending drawing before the pixels are read directly from memory.
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        // Cairo may pad its rows, so each row is found by stride; the output is packed with no
        // padding.
        const int stride = cairo_image_surface_get_stride(surface.get());
        const int channels = alpha ? 4 : 3;
        std::vector<unsigned char> out(static_cast<size_t>(width) * height * channels);
        size_t k = 0;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                // A pixel is one 32-bit word in native byte order, so shifts find the channels on
                // any machine: alpha on top, then red, green and blue.
                const uint32_t p = row[x];
                // The top byte of an RGB24 pixel is undefined, so opaque canvases use 255 instead
                // of reading it.
                const unsigned a = alpha ? (p >> 24) & 0xff : 255;
                unsigned c[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
                for (unsigned& v : c) {
                    // Cairo stores colours multiplied by alpha, and PNG wants them plain. With a =
                    // 128 and v = 64 this gives (64 * 255 + 64) / 128 = 128. A fully transparent
                    // pixel becomes black, which also avoids dividing by zero.
                    if (a == 0)
                        v = 0;
                    else if (a < 255)
                        v = (v * 255 + a / 2) / a;
                    out[k++] = static_cast<unsigned char>(v > 255 ? 255 : v);
                }
                if (alpha)
                    out[k++] = static_cast<unsigned char>(a);
            }
        }
        return out;
    }
};

void write_png(const Canvas& canvas, const std::filesystem::path& path)
{
    std::vector<unsigned char> pixels = canvas.bytes();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width);
    image.height = static_cast<png_uint_32>(canvas.height);
    image.format = canvas.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows are tightly packed, as bytes() returns them.
    // On failure image.message holds the reason.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("cannot write " + path.string() + ": " + image.message);
}

void write_jpeg(const Canvas& canvas, const std::filesystem::path& path)
{
    // JPEG has no alpha channel, and an alpha canvas would also deliver four bytes per pixel where
    // the code below declares three.
    if (canvas.alpha)
        throw std::runtime_error("JPEG pictures must be drawn opaque: " + path.string());
    std::vector<unsigned char> pixels = canvas.bytes();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot open " + path.string());

    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The standard handler prints a libjpeg error and exits the process, so such an error does not
    // reach the catch block in main() as an exception.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(canvas.width);
    info.image_height = static_cast<JDIMENSION>(canvas.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set beforehand and resets the other parameters, so quality,
    // sampling and Huffman settings have to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, jpeg_quality, TRUE);
    // Full-resolution chroma keeps small white captions free of colour fringes.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    // Optimised Huffman tables stay baseline and save a few hundred bytes.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    const int row_bytes = canvas.width * 3;
    // jpeg_write_scanlines() moves next_scanline forward, which is what ends the loop. For a
    // picture 531 pixels wide, row 2 starts at byte 2 * 1593 = 3186.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(info.next_scanline) * row_bytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// ---------------------------------------------------------------- shapes

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Starts a fresh sub-path, so no line is drawn from an earlier point to the first arc. The
    // straight sides need no calls of their own, because cairo_arc() joins the current point to
    // the start of each arc. With y pointing down, growing angles run clockwise from the top right
    // corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// Fills the current path and keeps it, so that the caller can stroke the same outline. A caller
// that does not want this must clear the path before drawing anything else.
void fill_vertical(cairo_t* cr, double y0, double y1, Colour top, Colour bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    add_stop(p, 0, top);
    add_stop(p, 1, bottom);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so releasing ours here is fine.
    cairo_pattern_destroy(p);
}

// Simple line-art globe: disc, two meridian ellipses, equator and two parallels.
void draw_globe(cairo_t* cr, double cx, double cy, double r, Colour fill_top, Colour fill_bottom, Colour lines,
                double line_width)
{
    // The clip set below stays in force until the matching restore; without the pair it would cut
    // off what callers draw afterwards.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * pi);
    // The light spot sits up and to the left of the centre. For r = 10 it is a circle of radius 1,
    // moved by 3.5 and 4 pixels.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, r);
    add_stop(p, 0, fill_top);
    add_stop(p, 1, fill_bottom);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    // From here on, drawing stays inside the disc, so the parallels can be drawn at full width and
    // are trimmed to the globe's edge. The rim stroke loses its outer half: of a 1.2 pixel line,
    // 0.6 remains.
    cairo_clip_preserve(cr);

    set_colour(cr, lines);
    cairo_set_line_width(cr, line_width);
    cairo_stroke(cr);
    for (double k : {0.45, 0.85}) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, k, 1.0);
        cairo_arc(cr, 0, 0, r, 0, 2 * pi);
        // The scale is undone after the ellipse is built and before it is stroked; otherwise the
        // line would be squeezed too and come out thinner at the sides. For r = 66 the two
        // ellipses are 29.7 and 56.1 wide from the centre.
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx, cy - r);
    cairo_line_to(cr, cx, cy + r);
    for (double f : {-0.5, 0.0, 0.5}) {
        cairo_move_to(cr, cx - r, cy + f * r);
        cairo_line_to(cr, cx + r, cy + f * r);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

// ---------------------------------------------------------------- text

// Draws text with its ink box centred on (cx, cy), snapped to whole pixels for crisp glyphs.
void draw_text(cairo_t* cr, const std::string& text, double px, double cx, double cy, Colour colour,
               bool shadow, PangoWeight weight = PANGO_WEIGHT_NORMAL, int spacing_px = 0)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // The layout caches what it knows of its context, so it must be told that the font options
    // have changed.
    pango_layout_context_changed(layout);

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, font_family);
    pango_font_description_set_weight(font, weight);
    // An absolute size is in device units, not points, so px means pixels whatever the resolution.
    // Pango counts in 1/PANGO_SCALE of a unit.
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (spacing_px != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(spacing_px * PANGO_SCALE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout, text.c_str(), -1);

    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    // Trailing letter spacing is not ink; centre on the glyphs only.
    const double x = std::round(cx - ink.x - ink.width / 2.0);
    // The ink box may start away from the layout's origin, so that offset is taken out first. For
    // cy = 20, ink.y = 3 and ink.height = 14 the origin is 20 - 3 - 7 = 10, and the ink covers 13
    // to 27, centred on 20.
    const double y = std::round(cy - ink.y - ink.height / 2.0);
    // Drawn first and one pixel lower, so the real text covers all but its lower edge.
    if (shadow) {
        cairo_move_to(cr, x, y + 1);
        set_colour(cr, palette::text_shadow);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_move_to(cr, x, y);
    set_colour(cr, colour);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// ---------------------------------------------------------------- background tile

constexpr int tile_size = 20;

// Deep blue with a faint diagonal twill; every term has a period dividing 20, so it tiles seamlessly.
Colour tile_pixel(int x, int y)
{
    // Moving one pixel adds a twentieth of a turn, so cos(v) repeats after 20 pixels and cos(2 *
    // u) after 10. A changed factor must stay whole, or seams will show between tiles.
    const double u = 2 * pi * (x + y) / tile_size;
    const double v = 2 * pi * (x - y) / tile_size;
    const double weave = 0.55 * std::cos(2 * u) + 0.45 * std::cos(v);
    // Hashed grain, fixed per pixel, so the tile is identical on every run.
    uint32_t h = static_cast<uint32_t>(x * 73856093u) ^ static_cast<uint32_t>(y * 19349663u);
    // The grain is read from the low byte, so the higher bits are folded down into it. The
    // arithmetic is unsigned and wraps on overflow.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const double grain = (static_cast<double>(h & 0xff) / 255.0 - 0.5);
    // The weave lies within -1 and 1 and the grain within -0.5 and 0.5, so lift is at most 3.2
    // colour steps either way. At (0, 0) the weave is 1, the hash is 0 and the grain is -0.5, so
    // lift is 1.2 steps and navy (17, 52, 92) is stored as (18, 53, 94).
    const double lift = (weave * 2.2 + grain * 2.0) / 255.0;
    const Colour base = palette::navy;
    return {base.r + lift * 0.8, base.g + lift * 1.0, base.b + lift * 1.3, 1.0};
}

Canvas draw_tile()
{
    Canvas c(tile_size, tile_size, true);
    // Writing pixels behind cairo's back needs a flush before and cairo_surface_mark_dirty()
    // after, or cairo may work from stale contents.
    cairo_surface_flush(c.surface.get());
    unsigned char* data = cairo_image_surface_get_data(c.surface.get());
    const int stride = cairo_image_surface_get_stride(c.surface.get());
    for (int y = 0; y < tile_size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < tile_size; ++x) {
            const Colour p = tile_pixel(x, y);
            auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            // With alpha at 255 the premultiplied and plain colours are equal, so the bytes can be
            // stored as they are.
            row[x] = 0xff000000u | byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b);
        }
    }
    cairo_surface_mark_dirty(c.surface.get());
    return c;
}

// Average tile colour, used where a picture's corners should melt into the window.
Colour tile_average()
{
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < tile_size; ++y)
        for (int x = 0; x < tile_size; ++x) {
            const Colour p = tile_pixel(x, y);
            r += p.r, g += p.g, b += p.b;
        }
    // The mean is over all 400 pixels of one tile, taken before they are rounded to bytes.
    const double n = tile_size * tile_size;
    return {r / n, g / n, b / n, 1.0};
}

// ---------------------------------------------------------------- buttons

// Rounded plate shared by every button; corners take the tile colour.
void draw_plate(cairo_t* cr, int w, int h, bool hover, double radius)
{
    // The button pictures are opaque, so the area outside the rounded corners has to be painted in
    // a colour that blends with the tiled background.
    set_colour(cr, tile_average());
    cairo_paint(cr);

    // The half-pixel inset puts the one-pixel border stroke on pixel centres, where it covers
    // whole pixels instead of blurring over two.
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, radius);
    fill_vertical(cr, 0, h, hover ? palette::hover_top : palette::button_top,
                  hover ? palette::hover_bottom : palette::button_bottom);
    // The outline is still the current path, as fill_vertical() keeps it.
    set_colour(cr, hover ? palette::hover_edge : palette::button_edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // Glassy sheen on the upper half.
    rounded_rect(cr, 1.5, 1.5, w - 3, h / 2.0 - 1, radius - 1);
    // Fades to nothing at half height, so the lower edge of the sheen shape does not show. For h =
    // 40 the shape ends at 20.5 and the gradient at 20.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 1, 0, h / 2.0);
    add_stop(sheen, 0, with_alpha(palette::white, hover ? 0.30 : 0.16));
    add_stop(sheen, 1, with_alpha(palette::white, 0.0));
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
}

Canvas draw_button(const std::string& caption, bool hover)
{
    const int w = 96, h = 40;
    Canvas c(w, h, false);
    draw_plate(c.cr(), w, h, hover, 5);
    draw_text(c.cr(), caption, 15, w / 2.0, h / 2.0, palette::white, true, PANGO_WEIGHT_NORMAL, 1);
    return c;
}

Canvas draw_web_directory(bool hover)
{
    const int s = 48;
    Canvas c(s, s, false);
    cairo_t* cr = c.cr();
    draw_plate(cr, s, s, hover, 6);
    // The globe covers y from 7 to 27, which leaves the lower part of the plate for the caption
    // centred on 37.
    draw_globe(cr, s / 2.0, 17, 10, palette::sky_light, rgb(14, 110, 180), palette::white, 1.2);
    draw_text(cr, "网址导航", 11, s / 2.0, 37, palette::white, true);
    return c;
}

enum class Glyph { minimise, close };

// Window buttons stay quiet plates on the tile until hovered.
Canvas draw_window_button(Glyph glyph, bool hover)
{
    const int s = 28;
    Canvas c(s, s, false);
    cairo_t* cr = c.cr();
    set_colour(cr, tile_average());
    cairo_paint(cr);
    // Inset by one pixel so the two neighbouring buttons keep a sliver of tile between them.
    rounded_rect(cr, 1, 1, s - 2, s - 2, 4);
    // Both buttons look alike when idle; the red appears just for a hovered close button.
    if (!hover)
        fill_vertical(cr, 0, s, rgb(30, 78, 128), rgb(22, 62, 106));
    else if (glyph == Glyph::close)
        fill_vertical(cr, 0, s, palette::close_red, palette::close_red_dark);
    else
        fill_vertical(cr, 0, s, palette::hover_top, palette::hover_bottom);
    // fill_vertical() keeps the plate's path; left in place, the final stroke would also outline
    // the plate in white.
    cairo_new_path(cr);
    set_colour(cr, palette::white);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (glyph == Glyph::minimise) {
        // Two pixels wide and centred on y = 18, the bar fills rows 17 and 18 exactly. The round
        // caps add a pixel at each end, so it runs from 8 to 20, centred on the button's middle at
        // 14.
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 9, 18);
        cairo_line_to(cr, 19, 18);
    } else {
        cairo_set_line_width(cr, 1.8);
        // Both diagonals run from 9.5 to 18.5, so they cross at (14, 14), the centre of the 28
        // pixel button.
        cairo_move_to(cr, 9.5, 9.5);
        cairo_line_to(cr, 18.5, 18.5);
        cairo_move_to(cr, 18.5, 9.5);
        cairo_line_to(cr, 9.5, 18.5);
    }
    cairo_stroke(cr);
    return c;
}

// ---------------------------------------------------------------- connection pictures

struct Point {
    double x, y;
};

// A faint constellation: fixed points, each joined to its near neighbours.
void draw_constellation(cairo_t* cr, const std::vector<Point>& points, double reach, Colour colour)
{
    cairo_set_line_width(cr, 1);
    // Starting j after i visits each pair once; drawing a pair twice would double up its
    // translucent line.
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) {
            const double d = std::hypot(points[i].x - points[j].x, points[i].y - points[j].y);
            if (d > reach)
                continue;
            // Lines fade with length and vanish at reach. The points (34, 40) and (92, 78) are
            // about 69.3 apart, so with a reach of 110 and an alpha of 0.30 their line gets about
            // 0.11. Each line has its own alpha and therefore its own stroke.
            set_colour(cr, with_alpha(colour, colour.a * (1.0 - d / reach)));
            cairo_move_to(cr, points[i].x, points[i].y);
            cairo_line_to(cr, points[j].x, points[j].y);
            cairo_stroke(cr);
        }
    set_colour(cr, colour);
    for (const Point& p : points) {
        cairo_arc(cr, p.x, p.y, 1.6, 0, 2 * pi);
        cairo_fill(cr);
    }
}

// Tilted orbit around a globe; drawn in two halves so the globe hides the far side.
void draw_orbit(cairo_t* cr, double cx, double cy, double rx, double ry, double tilt, double width,
                double node_radius, Colour colour, bool front)
{
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, tilt);
    cairo_save(cr);
    cairo_scale(cr, rx, ry);
    // With y pointing down, angles from 0 to pi are the lower half of the ellipse, which counts as
    // the near side.
    cairo_arc(cr, 0, 0, 1, front ? 0 : pi, front ? pi : 2 * pi);
    // The scale that turns the unit circle into an ellipse is dropped before the stroke, so the
    // line keeps an even width. The tilt stays.
    cairo_restore(cr);
    const double fade = front ? 1.0 : 0.45;
    set_colour(cr, with_alpha(colour, 0.8 * fade));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
    for (double a : {0.12 * pi, 0.7 * pi, 1.3 * pi}) {
        const double x = rx * std::cos(a), y = ry * std::sin(a);
        // Picks the nodes that lie on the half being drawn, so the two calls together draw each
        // node once. The first two angles have a positive sine and belong to the front, 1.3 * pi
        // to the back.
        if ((y >= 0) != front)
            continue;
        set_colour(cr, with_alpha(colour, 0.35 * fade));
        // The halo, twice the node's radius, goes down first so the white node lies on top of it.
        cairo_arc(cr, x, y, node_radius * 2.0, 0, 2 * pi);
        cairo_fill(cr);
        set_colour(cr, with_alpha(palette::white, fade));
        cairo_arc(cr, x, y, node_radius, 0, 2 * pi);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void glow(cairo_t* cr, double cx, double cy, double r, Colour colour)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    add_stop(p, 0, colour);
    // Alpha reaches 0 exactly at radius r, so the circle filled below has no visible edge.
    add_stop(p, 1, with_alpha(colour, 0));
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * pi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

Canvas draw_connection_button()
{
    const int w = 531, h = 336;
    Canvas c(w, h, false);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, w, h);
    fill_vertical(cr, 0, h, rgb(22, 66, 112), palette::navy_deep);
    // fill_vertical() leaves the rectangle as the current path; it is dropped before glow() adds
    // its circle.
    cairo_new_path(cr);

    const double cx = w / 2.0, cy = 132;
    glow(cr, cx, cy, 220, with_alpha(palette::sky, 0.22));

    // Positions in canvas pixels, fixed so that the picture does not change between runs. A larger
    // canvas would need new ones.
    const std::vector<Point> stars = {
        {34, 40},   {92, 78},   {58, 150},  {120, 196}, {40, 262},  {104, 296}, {166, 120}, {150, 34},
        {380, 40},  {440, 86},  {498, 46},  {476, 160}, {410, 206}, {500, 250}, {432, 296}, {372, 120},
        {212, 300}, {318, 304}, {230, 22},  {300, 26},  {16, 208},  {518, 318}, {170, 250}, {362, 252},
    };
    draw_constellation(cr, stars, 110, with_alpha(palette::sky_light, 0.30));

    const double r = 66;
    glow(cr, cx, cy, r * 1.5, with_alpha(palette::sky, 0.35));
    // The order makes the depth: far half of the orbit, then the globe over it, then the near
    // half. Both orbit calls need the same geometry or the halves will not meet. The orbit reaches
    // 1.55 * 66 = 102.3 from the centre, so its ends stand out beyond the globe.
    draw_orbit(cr, cx, cy, r * 1.55, r * 0.45, -0.32, 1.4, 3.2, palette::sky_light, false);
    draw_globe(cr, cx, cy, r, palette::sky_light, rgb(16, 110, 178), with_alpha(palette::white, 0.7), 1.6);
    draw_orbit(cr, cx, cy, r * 1.55, r * 0.45, -0.32, 1.4, 3.2, palette::sky_light, true);

    draw_text(cr, "网络连接", 28, cx, 258, palette::white, true, PANGO_WEIGHT_NORMAL, 6);
    // Thin accent rule under the caption.
    cairo_pattern_t* rule = cairo_pattern_create_linear(cx - 90, 0, cx + 90, 0);
    // Transparent at both ends and strongest in the middle, so the rule fades out to the sides.
    add_stop(rule, 0, with_alpha(palette::sky_light, 0));
    add_stop(rule, 0.5, with_alpha(palette::sky_light, 0.85));
    add_stop(rule, 1, with_alpha(palette::sky_light, 0));
    cairo_set_source(cr, rule);
    // Whole coordinates and a height of 1 fill a single row of pixels, which keeps the rule sharp.
    cairo_rectangle(cr, cx - 90, 284, 180, 1);
    cairo_fill(cr);
    cairo_pattern_destroy(rule);
    return c;
}

Canvas draw_connection_picture()
{
    const int s = 230;
    // Nothing is painted behind the drawing, so the corners stay transparent; that is why this
    // picture has to be saved as PNG.
    Canvas c(s, s, true);
    cairo_t* cr = c.cr();
    const double cx = s / 2.0, cy = s / 2.0;

    // The radius stays 3 pixels short of the edge at 115, so the glow fades out before the canvas
    // cuts it.
    glow(cr, cx, cy, 112, with_alpha(palette::sky, 0.35));
    // Outer ring with tick marks, like a signal dial.
    set_colour(cr, palette::sky_light);
    cairo_set_line_width(cr, 3);
    // Three pixels wide, the ring covers radii from 94.5 to 97.5 and leaves a gap before the
    // ticks, which start at 100 or further out.
    cairo_arc(cr, cx, cy, 96, 0, 2 * pi);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    for (int i = 0; i < 24; ++i) {
        // The 24 ticks are 15 degrees apart. Those with i = 0, 6, 12 and 18 fall on the axes and
        // are longer, 9 pixels against 3.5, and brighter.
        const double a = i * pi / 12;
        const double r0 = i % 6 == 0 ? 100 : 101.5, r1 = i % 6 == 0 ? 109 : 105;
        set_colour(cr, with_alpha(palette::sky_light, i % 6 == 0 ? 0.95 : 0.6));
        cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
        cairo_line_to(cr, cx + r1 * std::cos(a), cy + r1 * std::sin(a));
        cairo_stroke(cr);
    }
    draw_orbit(cr, cx, cy, 92, 30, -0.45, 2.2, 5, palette::white, false);
    draw_globe(cr, cx, cy, 74, palette::sky_light, rgb(14, 96, 164), with_alpha(palette::white, 0.8), 2.2);
    draw_orbit(cr, cx, cy, 92, 30, -0.45, 2.2, 5, palette::white, true);
    return c;
}

// ---------------------------------------------------------------- icon

Canvas draw_icon()
{
    const int s = 64;
    Canvas c(s, s, false);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, s, s);
    fill_vertical(cr, 0, s, rgb(26, 84, 140), palette::navy_deep);
    cairo_new_path(cr);

    // Notepad page with a sky-blue header and ruled lines.
    rounded_rect(cr, 12.5, 8.5, 34, 46, 3);
    set_colour(cr, rgb(4, 20, 40, 0.45));
    cairo_save(cr);
    cairo_translate(cr, 1, 1.5);
    cairo_fill(cr);
    cairo_restore(cr);
    rounded_rect(cr, 12.5, 8.5, 34, 46, 3);
    set_colour(cr, palette::paper);
    cairo_fill(cr);
    cairo_save(cr);
    rounded_rect(cr, 12.5, 8.5, 34, 46, 3);
    // Clipping to the page gives the square header strip the page's rounded top corners. The
    // restore lifts the clip again for the rings, which stick out above the page.
    cairo_clip(cr);
    set_colour(cr, palette::sky);
    cairo_rectangle(cr, 12, 8, 35, 9);
    cairo_fill(cr);
    cairo_restore(cr);
    for (double x : {19.0, 26.0, 33.0, 40.0}) {
        set_colour(cr, palette::navy_deep);
        cairo_arc(cr, x, 12.5, 1.6, 0, 2 * pi);
        cairo_fill(cr);
        set_colour(cr, palette::white);
        cairo_set_line_width(cr, 1.4);
        // Each ring starts at 6.5, two pixels above the page's top edge at 8.5, and ends in the
        // middle of its dark hole.
        cairo_move_to(cr, x, 6.5);
        cairo_line_to(cr, x, 12.5);
        cairo_stroke(cr);
    }
    set_colour(cr, rgb(150, 190, 220));
    cairo_set_line_width(cr, 1);
    for (double y : {23.5, 29.5, 35.5, 41.5}) {
        cairo_move_to(cr, 17, y);
        // The lower two lines stop at x = 31, where the badge's navy ring begins: 45 - 14 = 31. If
        // the badge moves or grows, this end point has to follow.
        cairo_line_to(cr, y < 35 ? 42 : 31, y);
        cairo_stroke(cr);
    }

    // Globe badge, ringed in navy so it separates from the page.
    const double gx = 45, gy = 45, gr = 12;
    set_colour(cr, palette::navy_deep);
    // Two pixels larger than the globe and drawn before it, so a navy rim remains visible around
    // the badge.
    cairo_arc(cr, gx, gy, gr + 2, 0, 2 * pi);
    cairo_fill(cr);
    draw_globe(cr, gx, gy, gr, palette::sky_light, rgb(14, 110, 180), palette::white, 1.2);
    return c;
}

// The extension picks the format, and anything but ".png" is written as JPEG. A canvas with alpha
// under such a name makes write_jpeg() throw.
void save(const Canvas& c, const std::filesystem::path& path)
{
    if (path.extension() == ".png")
        write_png(c, path);
    else
        write_jpeg(c, path);
    // Reached only when writing did not throw, so the printed list names finished pictures.
    std::printf("%s (%dx%d)\n", path.c_str(), c.width, c.height);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <template-dir>\n", argv[0]);
        // Wrong usage returns 2 and a failed run 1, so a calling script can tell them apart.
        return 2;
    }
    try {
        const std::filesystem::path root = argv[1];
        const std::filesystem::path pictures = root / "pictures";
        // Creates missing parent folders too and accepts existing ones. It must come before the
        // first save(), as the writers do not create folders, and it also provides the root folder
        // for the icon.
        std::filesystem::create_directories(pictures);

        save(draw_tile(), pictures / "background.png");
        // The name becomes the file name, with "_hover" added for the second state; the caption is
        // the text drawn on the button.
        struct Captioned {
            const char* name;
            const char* caption;
        };
        for (const Captioned& b : {Captioned{"back_home", "返回首页"}, Captioned{"official_site", "官方网址"},
                                   Captioned{"save_note", "保存笔记"}, Captioned{"open_note", "打开笔记"},
                                   Captioned{"new_note", "新建笔记"}}) {
            save(draw_button(b.caption, false), pictures / (std::string(b.name) + ".jpg"));
            save(draw_button(b.caption, true), pictures / (std::string(b.name) + "_hover.jpg"));
        }
        save(draw_web_directory(false), pictures / "web_directory.jpg");
        save(draw_web_directory(true), pictures / "web_directory_hover.jpg");
        save(draw_window_button(Glyph::minimise, false), pictures / "minimise.jpg");
        save(draw_window_button(Glyph::minimise, true), pictures / "minimise_hover.jpg");
        save(draw_window_button(Glyph::close, false), pictures / "close.jpg");
        save(draw_window_button(Glyph::close, true), pictures / "close_hover.jpg");
        save(draw_connection_button(), pictures / "connection_button.jpg");
        save(draw_connection_picture(), pictures / "connection_picture.png");
        save(draw_icon(), root / "icon.png");
    } catch (const std::exception& e) {
        // The first failure ends the run; pictures saved before it stay on disk.
        std::fprintf(stderr, "make_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
