// SPDX-License-Identifier: MIT
// Saving and opening notes on the real window: the dialogs' requests through the scripted
// host, the files written and read, and the desktop's file chooser itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "app/routines.h"
#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/core/memory.h"
#include "runtime/richtext/rtf_reader.h"
#include "runtime/units/gtk_modal.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

namespace fs = std::filesystem;
using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;
namespace p = platform::property;

constexpr UnitId kSaveDialog = UnitId::通用对话框2;
constexpr UnitId kOpenDialog = UnitId::通用对话框1;
constexpr UnitId kEditor = UnitId::超级编辑框1;

constexpr TypedValue SaveDialogUnit() {
  return TypedValue::Unit(WindowId::Start, kSaveDialog, platform::TypeCode::CommonDlg);
}

int Integer(UnitId unit, platform::Property property) {
  return platform::ReadUnitProperty(WindowId::Start, unit, property).AsInteger();
}

// A text property as the program sees it (GBK).
std::string Text(UnitId unit, platform::Property property) {
  TypedValue value = platform::ReadUnitProperty(WindowId::Start, unit, property);
  std::string text(value.AsText() ? value.AsText() : "");
  platform::RuntimeFree(value.AsText());
  return text;
}

void SetText(UnitId unit, platform::Property property, const std::string& gbk) {
  ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, unit, property, TypedValue::Text(gbk.c_str())));
}

// The text of the editor's RTF, as GBK with "\r\n" breaks.
std::string Plain(const std::string& rtf) {
  EXPECT_TRUE(runtime::richtext::LooksLikeRtf(rtf)) << rtf;
  std::string plain;
  for (char c : runtime::richtext::PlainText(runtime::richtext::ReadRtf(rtf))) {
    if (c == '\n') plain += '\r';
    plain += c;
  }
  return runtime::Utf8ToGbk(plain);
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The eleven units that the views switch, as the editor view leaves them and the web view.
const UnitId kSwitched[] = {UnitId::新建笔记, UnitId::返回首页, UnitId::打开笔记, UnitId::超文本浏览框1,
                            UnitId::超文本浏览框2, UnitId::超级编辑框1, UnitId::保存笔记, UnitId::大小,
                            UnitId::组合框1, UnitId::颜色, UnitId::组合框2};
using Column = std::array<int, 11>;
const Column kWebView = {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
const Column kEditorView = {0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};

class NoteFiles : public testing::Test {
 protected:
  void SetUp() override {
    gui::Modal().Reset();
    dir_ = fs::temp_directory_path() / ("corvalen-notes-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    gui::Modal().Reset();
    fs::remove_all(dir_);
  }

  // Runs one of the program's routines; it must release everything it received.
  void Run(void (*routine)()) {
    int64_t blocks = runtime::LiveBlocks();
    routine();
    gui::Settle();
    EXPECT_EQ(runtime::LiveBlocks(), blocks) << "a block was not released";
  }
  // The next file dialog answers `path` (UTF-8), or is cancelled.
  void Answer(const std::optional<fs::path>& path) {
    gui::Modal().dialogAnswers.push_back(path ? std::optional<std::string>(path->string()) : std::nullopt);
  }
  std::string Gbk(const fs::path& path) { return runtime::Utf8ToGbk(path.string()); }

  void ExpectView(const Column& column) {
    for (size_t i = 0; i < std::size(kSwitched); ++i) {
      UnitId unit = kSwitched[i];
      EXPECT_EQ(Integer(unit, p::Visible), column[i]) << static_cast<uint32_t>(unit);
      EXPECT_EQ(gtk_widget_is_visible(program_.form().Find(unit)->box()) != 0, column[i] == 1)
          << static_cast<uint32_t>(unit);
    }
  }

  gui::ProgramUnderTest program_;
  fs::path dir_;
};

TEST_F(NoteFiles, EachDialogAsksAsTheTemplateSaysAndProposesItsOwnLastChoice) {
  struct Step {
    void (*routine)();
    std::optional<std::string> answer;  // a file in the folder, or cancelled
    runtime::FileDialogKind kind;
    std::string proposed;  // a file in the folder, or "" for none
  };
  using K = runtime::FileDialogKind;
  const Step steps[] = {
      {SaveNote, std::nullopt, K::Save, ""},
      {SaveNote, "a.txt", K::Save, ""},
      {SaveNote, std::nullopt, K::Save, "a.txt"},  // cancelled: the choice stays
      {OnOpenNoteClicked, std::nullopt, K::Open, ""},
      {OnOpenNoteClicked, "b.txt", K::Open, ""},
      {OnOpenNoteClicked, std::nullopt, K::Open, "b.txt"},
      {SaveNote, "c.rtf", K::Save, "a.txt"},
      {SaveNote, std::nullopt, K::Save, "c.rtf"},
  };
  Put(dir_ / "b.txt", "b");
  for (const auto& step : steps) {
    Answer(step.answer ? std::optional<fs::path>(dir_ / *step.answer) : std::nullopt);
    Run(step.routine);
  }
  auto& dialogs = gui::Modal().dialogs;
  ASSERT_EQ(dialogs.size(), std::size(steps));
  for (size_t i = 0; i < dialogs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& request = dialogs[i];
    bool save = steps[i].kind == K::Save;
    EXPECT_EQ(request.kind, steps[i].kind);
    EXPECT_EQ(request.proposedName, steps[i].proposed.empty() ? "" : (dir_ / steps[i].proposed).string());
    EXPECT_EQ(request.title, "");
    EXPECT_EQ(request.initialDirectory, "");
    EXPECT_EQ(request.flags, 0x1806u);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].description, "文本文件（*.txt）");
    EXPECT_EQ(request.filters[0].patterns, std::vector<std::string>{"*.txt"});
    EXPECT_EQ(request.filters[1].description, "写字板文件（*.rtf）");  // without the line break before it
    EXPECT_EQ(request.filters[1].patterns, std::vector<std::string>{"*.rtf"});
    EXPECT_EQ(request.filterIndex, 0);
    // The save dialog's setting holds the filter text, so the selected type's extension
    // stands in; the open dialog has none.
    EXPECT_EQ(request.defaultExtension, save ? "txt" : "");
  }
  EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), Gbk(dir_ / "c.rtf"));
  EXPECT_EQ(Text(kOpenDialog, p::common_dlg::FileName), Gbk(dir_ / "b.txt"));
}

// OpenCommonDialog on the save dialog, cancelled; the request it made.
runtime::FileDialogRequest RequestOfSaveDialog() {
  gui::Modal().dialogs.clear();
  int64_t blocks = runtime::LiveBlocks();
  TypedValue confirmed = platform::CallCoreCommand(platform::CoreCommand::OpenCommonDialog, {SaveDialogUnit()});
  EXPECT_EQ(runtime::LiveBlocks(), blocks);
  EXPECT_EQ(confirmed.type, platform::TypeCode::Logical);
  EXPECT_FALSE(confirmed.AsLogical());
  EXPECT_EQ(gui::Modal().dialogs.size(), 1u);
  return gui::Modal().dialogs.empty() ? runtime::FileDialogRequest{} : gui::Modal().dialogs.back();
}

TEST_F(NoteFiles, TheFilterIndexPicksTheFirstFileTypeAndItsExtension) {
  struct Case {
    int setting, index;
    const char* extension;
  };
  // Windows counts from 1 and reads 0 as the first; out of range is the first too.
  const Case cases[] = {{-3, 0, "txt"}, {0, 0, "txt"}, {1, 0, "txt"}, {2, 1, "rtf"}, {3, 0, "txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kSaveDialog, p::common_dlg::FilterIndex,
                                            TypedValue::Integer(c.setting)));
    auto request = RequestOfSaveDialog();
    EXPECT_EQ(request.filterIndex, c.index);
    EXPECT_EQ(request.defaultExtension, c.extension);
  }
}

TEST_F(NoteFiles, TheFilterTextBecomesFileTypes) {
  using Types = std::vector<std::pair<std::string, std::vector<std::string>>>;
  struct Case {
    const char* filter;  // UTF-8 here, GBK to the unit
    Types types;
  };
  const Case cases[] = {
      {"文本|*.txt;*.TXT  \r\n", {{"文本", {"*.txt", "*.TXT"}}}},
      {"A|*.a|\r\nB|*.b; *.c|", {{"A", {"*.a"}}, {"B", {"*.b", "*.c"}}}},
      {"A|*.a||B|*.b", {{"A", {"*.a"}}}},  // the list ends at the first empty description
      {"A|*.a|B", {{"A", {"*.a"}}}},       // a type without patterns is left out
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    SetText(kSaveDialog, p::common_dlg::Filter, runtime::Utf8ToGbk(c.filter));
    Types types;
    for (const auto& filter : RequestOfSaveDialog().filters) types.emplace_back(filter.description, filter.patterns);
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(NoteFiles, SetSettingsGoIntoTheRequest) {
  SetText(kSaveDialog, p::common_dlg::Title, runtime::Utf8ToGbk("保存笔记"));
  SetText(kSaveDialog, p::common_dlg::InitialDirectory, Gbk(dir_));
  SetText(kSaveDialog, p::common_dlg::DefaultExtension, ".md");
  for (auto setting : {p::common_dlg::PromptToCreate, p::common_dlg::KeepCurrentDirectory}) {
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kSaveDialog, setting, TypedValue::Logical(true)));
  }
  auto request = RequestOfSaveDialog();
  EXPECT_EQ(request.title, "保存笔记");
  EXPECT_EQ(request.initialDirectory, dir_.string());
  EXPECT_EQ(request.defaultExtension, "md");  // a plain extension is taken as it is
  EXPECT_EQ(request.flags, 0x1806u | 0x2000u | 0x8u);
}

TEST_F(NoteFiles, ASaveThatIsNotConfirmedWritesNothing) {
  // Cancelled, or a name the program's GBK texts cannot hold (it would name another file).
  const std::optional<fs::path> answers[] = {std::nullopt, dir_ / "note\U0001F600.txt"};
  SetText(kEditor, p::rich_edit::Context, "note");
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer ? answer->string() : "cancelled");
    Answer(answer);
    Run(SaveNote);
    EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), "");
    EXPECT_TRUE(fs::is_empty(dir_));
  }
  EXPECT_EQ(gui::Modal().dialogs.size(), std::size(answers));
}

TEST_F(NoteFiles, AConfirmedSaveWritesExactlyTheEditorsBytes) {
  struct Case {
    std::string content;  // GBK
    const char* file;     // UTF-8
    const char* before;   // what the file held, nullptr for no file
  };
  const Case cases[] = {
      {runtime::Utf8ToGbk("第一行\r\nline two"), "note.txt", nullptr},
      {"", "empty.txt", nullptr},
      {"no extension at all", "plain", nullptr},
      {"short", "longer.txt", "a much longer note than the one saved over it\r\n"},
      {"", "emptied.txt", "old"},
      {"gbk name", "笔记.txt", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path file = dir_ / c.file;
    if (c.before != nullptr) Put(file, c.before);
    SetText(kEditor, p::rich_edit::Context, c.content);
    std::string given = Text(kEditor, p::rich_edit::Context);
    Answer(file);
    Run(SaveNote);
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(Contents(file), given);  // byte for byte, no terminating zero
    EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), Gbk(file));
  }
}

TEST_F(NoteFiles, ALaterCancelledSaveLeavesTheFileAsItWas) {
  fs::path file = dir_ / "kept.txt";
  SetText(kEditor, p::rich_edit::Context, "first");
  Answer(file);
  Run(SaveNote);
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  SetText(kEditor, p::rich_edit::Context, "second, never saved");
  Answer(std::nullopt);
  Run(SaveNote);
  EXPECT_EQ(Plain(Contents(file)), "first");
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  // Not written again, not even with the same bytes.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), Gbk(file));
}

TEST_F(NoteFiles, OpeningReplacesTheNoteAndShowsTheEditor) {
  Put(dir_ / "note.txt", runtime::Utf8ToGbk("打开的笔记\r\nsecond line"));
  Put(dir_ / "empty.txt", "");
  Put(dir_ / "zero.txt", std::string("head\0tail", 9));
  struct Case {
    const char* file;  // nullptr: cancelled
    std::string editor;
    bool fromWebView;
  };
  const std::string unsaved = "unsaved changes";
  const Case cases[] = {
      {"note.txt", runtime::Utf8ToGbk("打开的笔记\r\nsecond line"), false},
      {"empty.txt", "", true},
      {"missing.txt", "", false},
      {"zero.txt", "head", true},  // up to the first zero byte
      {nullptr, unsaved, false},   // cancelled: the note stays
      {nullptr, unsaved, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "cancelled");
    SetText(kEditor, p::rich_edit::Context, unsaved);
    ASSERT_TRUE(
        platform::WriteUnitProperty(WindowId::Start, kEditor, p::rich_edit::Modified, TypedValue::Logical(true)));
    if (c.fromWebView) {
      Run(OnBackHomeClicked);
      ExpectView(kWebView);
    }
    Answer(c.file ? std::optional<fs::path>(dir_ / c.file) : std::nullopt);
    Run(OnOpenNoteClicked);
    EXPECT_EQ(Plain(Text(kEditor, p::rich_edit::Context)), c.editor);
    ExpectView(kEditorView);
  }
  // Unsaved changes are replaced without a question.
  EXPECT_TRUE(gui::Modal().boxes.empty());
  EXPECT_EQ(gui::Modal().dialogs.size(), std::size(cases));
  EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
}

// The chooser keeps its view settings through GSettings and GTK keeps the recently used list
// in the data folder: here both stay away from the account (and from a session bus the test
// display does not have). Set before GTK starts.
const fs::path kDataFolder = fs::temp_directory_path() / ("corvalen-notes-data-" + std::to_string(getpid()));
const bool chooser_kept_apart = [] {
  return setenv("GSETTINGS_BACKEND", "memory", 1) == 0 && setenv("XDG_DATA_HOME", kDataFolder.c_str(), 1) == 0;
}();

// The desktop's own file chooser, driven by real keys.
class DesktopChooser : public NoteFiles {
 protected:
  void SetUp() override {
    NoteFiles::SetUp();
    runtime::SetModalHost(&host_);
    ASSERT_TRUE(chooser_kept_apart);
    ASSERT_EQ(fs::path(g_get_user_data_dir()), kDataFolder);
    recent_ = kDataFolder / "recently-used.xbel";
    recent_before_ = fs::exists(recent_) ? std::optional<std::string>(Contents(recent_)) : std::nullopt;
  }
  void TearDown() override {
    runtime::SetModalHost(&gui::Modal());
    fs::remove_all(kDataFolder);
    NoteFiles::TearDown();
  }

  // One thing the user does once a window shows: the chooser or a box over it.
  struct Step {
    GtkWindow* (*find)();
    std::function<void(GtkWindow*)> act;
  };

  // Runs OpenCommonDialog on the save dialog while the steps work its windows, each from inside
  // the window's own loop. Windows still open long after are closed, as a failure.
  bool RunSaveDialog(std::vector<Step> steps) {
    struct Script {
      std::vector<Step> steps;
      size_t next = 0;
      bool stuck = false;
    } script{std::move(steps)};
    guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* script = static_cast<Script*>(data);
          if (script->next == script->steps.size()) return G_SOURCE_CONTINUE;
          const Step& step = script->steps[script->next];
          if (GtkWindow* window = step.find()) {
            ++script->next;
            step.act(window);
          }
          return G_SOURCE_CONTINUE;
        },
        &script);
    guint watchdog = g_timeout_add_seconds(
        30,
        [](gpointer data) -> gboolean {
          for (auto find : {FindBox, FindChooser}) {
            if (GtkWindow* window = find()) {
              static_cast<Script*>(data)->stuck = true;
              gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
            }
          }
          return G_SOURCE_CONTINUE;
        },
        &script);
    int64_t blocks = runtime::LiveBlocks();
    TypedValue confirmed = platform::CallCoreCommand(platform::CoreCommand::OpenCommonDialog, {SaveDialogUnit()});
    EXPECT_EQ(runtime::LiveBlocks(), blocks);
    g_source_remove(watchdog);
    g_source_remove(source);
    EXPECT_EQ(script.next, script.steps.size()) << "a window never showed";
    EXPECT_FALSE(script.stuck) << "a window did not close";
    EXPECT_EQ(confirmed.type, platform::TypeCode::Logical);
    gui::Settle();
    return confirmed.AsLogical();
  }

  static GtkWindow* FindMapped(bool (*is)(gpointer)) {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (is(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) found = GTK_WINDOW(item->data);
    }
    g_list_free(windows);
    return found;
  }
  static GtkWindow* FindBox() {
    return FindMapped([](gpointer window) -> bool { return GTK_IS_MESSAGE_DIALOG(window); });
  }
  // The chooser, with no box over it.
  static GtkWindow* FindChooser() {
    if (FindBox() != nullptr) return nullptr;
    return FindMapped([](gpointer window) -> bool { return GTK_IS_FILE_CHOOSER_DIALOG(window); });
  }

  // Types into the name field and confirms with Enter.
  static void TypeAndEnter(GtkWindow* chooser, const std::string& text) {
    FocusNameField(chooser);
    Type(text);
    // The chooser takes a moment to see the typed name before its button takes Enter.
    EXPECT_TRUE(gui::PumpUntil([&] { return gtk_widget_is_sensitive(gtk_window_get_default_widget(chooser)); }));
    gui::TapKey(GDK_KEY_Return);
  }

  // Gives the chooser the keyboard and waits until its name field has it.
  static void FocusNameField(GtkWindow* chooser) {
    gui::Focus(gtk_widget_get_window(GTK_WIDGET(chooser)));
    EXPECT_TRUE(gui::PumpUntil([&] {
      return gtk_window_is_active(chooser) && GTK_IS_ENTRY(gtk_window_get_focus(chooser));
    }));
  }

  // The folder it shows, once it has taken it up.
  static std::string CurrentFolder(GtkWindow* chooser) {
    std::string folder;
    EXPECT_TRUE(gui::PumpUntil([&] {
      gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
      folder = current ? current : "";
      g_free(current);
      return !folder.empty();
    }));
    return folder;
  }

  static void Type(const std::string& text) {
    for (char c : text) gui::TapKey(gdk_unicode_to_keyval(static_cast<guint32>(c)));
  }

  void ExpectNoRecentEntry() {
    gui::Pump(std::chrono::milliseconds(500));  // GTK writes its list a moment after a change
    std::optional<std::string> now = fs::exists(recent_) ? std::optional<std::string>(Contents(recent_)) : std::nullopt;
    EXPECT_EQ(now, recent_before_);
  }

  runtime::units::GtkModalHost host_;
  fs::path recent_;
  std::optional<std::string> recent_before_;
};

TEST_F(DesktopChooser, ATypedNameIsConfirmedWithEnterAndGetsTheSelectedTypesExtension) {
  struct Case {
    int filterIndex;
    const char* typed;
    const char* chosen;
  };
  const Case cases[] = {
      {0, "fresh", "fresh.txt"},
      {2, "other", "other.rtf"},
      {1, "third", "third.txt"},
      {2, "given.md", "given.md"},  // a typed extension stays
  };
  SetText(kSaveDialog, p::common_dlg::InitialDirectory, Gbk(dir_));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SetText(kSaveDialog, p::common_dlg::FileName, "");
    ASSERT_TRUE(platform::WriteUnitProperty(WindowId::Start, kSaveDialog, p::common_dlg::FilterIndex,
                                            TypedValue::Integer(c.filterIndex)));
    std::string folder, title;
    int filters = 0;
    bool confirmed = RunSaveDialog({{FindChooser, [&](GtkWindow* chooser) {
                                       title = gtk_window_get_title(chooser);
                                       GSList* list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
                                       filters = static_cast<int>(g_slist_length(list));
                                       g_slist_free(list);
                                       folder = CurrentFolder(chooser);
                                       TypeAndEnter(chooser, c.typed);
                                     }}});
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), Gbk(dir_ / c.chosen));
    EXPECT_EQ(folder, dir_.string());
    EXPECT_EQ(title, "另存为");
    EXPECT_EQ(filters, 2);
    EXPECT_FALSE(fs::exists(dir_ / c.chosen));  // choosing writes no file
  }
  ExpectNoRecentEntry();
}

TEST_F(DesktopChooser, EscCancelsAndTheProposedNameStays) {
  fs::path proposed = dir_ / "kept.txt";
  SetText(kSaveDialog, p::common_dlg::FileName, Gbk(proposed));
  std::string folder, name;
  bool confirmed = RunSaveDialog({{FindChooser, [&](GtkWindow* chooser) {
                                     FocusNameField(chooser);
                                     folder = CurrentFolder(chooser);
                                     gchar* typed = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
                                     name = typed ? typed : "";
                                     g_free(typed);
                                     gui::TapKey(GDK_KEY_Escape);
                                   }}});
  EXPECT_FALSE(confirmed);
  EXPECT_EQ(folder, dir_.string());  // a full path proposes its folder and name
  EXPECT_EQ(name, "kept.txt");
  EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), Gbk(proposed));
  EXPECT_TRUE(program_.alive());  // the Esc went to the chooser, not the window
  ExpectNoRecentEntry();
}

TEST_F(DesktopChooser, AnExistingFileIsChosenOnlyOnceTheUserAgreesToReplaceIt) {
  // The name gets its extension first, and the question is about that file.
  Put(dir_ / "kept.txt", "kept");
  SetText(kSaveDialog, p::common_dlg::InitialDirectory, Gbk(dir_));
  std::vector<std::string> questions;
  auto answer = [&](guint key, std::vector<guint> modifiers) {
    return [&questions, key, modifiers](GtkWindow* box) {
      gchar* text = nullptr;
      g_object_get(box, "text", &text, nullptr);
      questions.emplace_back(text ? text : "");
      g_free(text);
      gui::Focus(gtk_widget_get_window(GTK_WIDGET(box)));
      EXPECT_TRUE(gui::PumpUntil([&] { return gtk_window_is_active(box) != 0; }));
      gui::TapKey(key, modifiers);
    };
  };
  bool confirmed = RunSaveDialog({
      {FindChooser, [](GtkWindow* chooser) { TypeAndEnter(chooser, "kept"); }},
      {FindBox, answer(GDK_KEY_Escape, {})},  // no: the chooser stays
      {FindChooser, [](GtkWindow* chooser) { TypeAndEnter(chooser, ""); }},
      {FindBox, answer(GDK_KEY_y, {GDK_KEY_Alt_L})},
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(questions, std::vector<std::string>(2, "kept.txt 已存在。\n要替换它吗?"));
  EXPECT_EQ(Text(kSaveDialog, p::common_dlg::FileName), Gbk(dir_ / "kept.txt"));
  EXPECT_EQ(Contents(dir_ / "kept.txt"), "kept");
  ExpectNoRecentEntry();
}

}  // namespace
