// SPDX-License-Identifier: MIT
// The memory yardstick: a plain GTK 3 window of the program's size holding two WebKit views,
// placed as the program's panes and loading the same two start pages.
// Usage: bench_bare_webviews [--no-gpu] [PAGE1 PAGE2]  (paths or URIs; default: the build's
// start pages). --no-gpu composites without the GPU, as the program's panes do.
#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#ifndef BENCH_START_DIR
#define BENCH_START_DIR "share/corvalen/start"
#endif

static char *ToUri(const char *page) {
  if (g_uri_peek_scheme(page) != NULL) return g_strdup(page);
  char *absolute = g_canonicalize_filename(page, NULL);
  char *uri = g_filename_to_uri(absolute, NULL, NULL);
  g_free(absolute);
  return uri;
}

static gboolean no_gpu = FALSE;

static GtkWidget *AddView(GtkFixed *fixed, const char *page, int left, int top, int width, int height) {
  GtkWidget *view = webkit_web_view_new();
  if (no_gpu) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_widget_set_size_request(view, width, height);
  gtk_fixed_put(fixed, view, left, top);
  char *uri = ToUri(page);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  return view;
}

int main(int argc, char **argv) {
  // bubblewrap cannot set up its namespaces for root in most containers.
  if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  gtk_init(&argc, &argv);
  int next = 1;
  if (argc > next && g_str_equal(argv[next], "--no-gpu")) no_gpu = TRUE, ++next;
  const char *first = argc > next + 1 ? argv[next] : BENCH_START_DIR "/welcome.html";
  const char *second = argc > next + 1 ? argv[next + 1] : BENCH_START_DIR "/tips.html";

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web views");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  GtkWidget *fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  AddView(GTK_FIXED(fixed), first, 5, 32, 299, 336);
  AddView(GTK_FIXED(fixed), second, 281, 32, 256, 336);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
