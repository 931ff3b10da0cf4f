// SPDX-License-Identifier: MIT
// The web view and the editor view, switched with real clicks, and the web-directory button.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "runtime/core/template_parse.h"
#include "runtime/richtext/rtf_reader.h"
#include "runtime/units/web_pane.h"
#include "tests/gui/harness/gui_harness.h"
#include "tests/support/local_http_server.h"

namespace {

using platform::UnitId;
using platform::WindowId;
namespace p = platform::property;

using gui::ReadInteger;
using gui::ReadText;

// The eleven units that the views switch, and where each view leaves them.
const UnitId kSwitched[] = {UnitId::新建笔记, UnitId::返回首页, UnitId::打开笔记, UnitId::超文本浏览框1,
                            UnitId::超文本浏览框2, UnitId::超级编辑框1, UnitId::保存笔记, UnitId::大小,
                            UnitId::组合框1, UnitId::颜色, UnitId::组合框2};
using Column = std::array<int, 11>;
// Entries follow the order of kSwitched, 1 for shown. This differs from kWebView only in the sixth
// entry: 超级编辑框1 shows at the start, but is hidden after a return from the editor view. The start
// state therefore needs a column of its own.
const Column kStartState = {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const Column kWebView = {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
// Every entry is the reverse of kWebView except the third, 打开笔记, which shows in both views.
const Column kEditorView = {0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};

// Units that show in every view or in none.
const std::pair<UnitId, bool> kUntouched[] = {
    {UnitId::网址导航, true},  {UnitId::官方网址, true},   {UnitId::图形按钮2, true},   {UnitId::图形按钮1, true},
    {UnitId::透明标签1, true}, {UnitId::背景条, true},     {UnitId::滚动条, true},      {UnitId::编辑框1, false},
    {UnitId::标签1, false},    {UnitId::网络连接图1, false}, {UnitId::网络连接图2, false}, {UnitId::控制时钟, false},
};

class Views : public testing::Test {
 public:
  // Each test gets a new fixture and so a new program, which begins in kStartState.
  gui::ProgramUnderTest program_;
  GdkWindow* client() { return gtk_widget_get_window(program_.form().client()); }

  void ClickAt(int x, int y) {
    // Settling here lets callers read properties and widgets right after the click.
    gui::Click(client(), x, y);
    gui::Settle();
  }
  void NewNote() { ClickAt(590, 60); }   // 新建笔记, and 返回首页 over it
  // The same point as in NewNote: which button takes the click depends on the view that is
  // showing. The two calls must alternate, starting with NewNote.
  void BackHome() { ClickAt(590, 60); }
  void OpenWebDirectory() { ClickAt(608, 296); }

  void ExpectView(const Column& column, const char* name) {
    for (size_t i = 0; i < std::size(kSwitched); ++i) {
      UnitId unit = kSwitched[i];
      // The property and the widget are checked against the same column, so neither can change
      // without the other. gtk_widget_is_visible also needs every ancestor to be visible.
      EXPECT_EQ(ReadInteger(unit, p::Visible), column[i]) << name << " " << static_cast<uint32_t>(unit);
      EXPECT_EQ(gtk_widget_is_visible(program_.form().Find(unit)->box()) != 0, column[i] == 1)
          << name << " " << static_cast<uint32_t>(unit);
    }
    // For these units only the widget is checked, not the Visible property.
    for (auto [unit, shown] : kUntouched) {
      EXPECT_EQ(gtk_widget_is_visible(program_.form().Find(unit)->box()) != 0, shown) << name;
    }
  }
};

TEST_F(Views, EachClickEndsInItsColumn) {
  ExpectView(kStartState, "start");
  struct Step {
    void (Views::*click)();
    const Column* column;
    const char* name;
  };
  // The second round trip catches state that the first one leaves behind, and shows that returning
  // gives kWebView, not kStartState.
  const Step steps[] = {
      {&Views::NewNote, &kEditorView, "new note"},   {&Views::BackHome, &kWebView, "back home"},
      {&Views::NewNote, &kEditorView, "new again"},  {&Views::BackHome, &kWebView, "back again"},
  };
  for (const auto& step : steps) {
    (this->*step.click)();
    ExpectView(*step.column, step.name);
  }
}

TEST_F(Views, TheEditorKeepsItsNoteAcrossViews) {
  NewNote();
  gui::Focus(client());
  // The click lands inside the editor, to give it the keyboard focus before the keys are sent.
  gui::Click(client(), 200, 200);
  for (guint key : {GDK_KEY_n, GDK_KEY_o, GDK_KEY_t, GDK_KEY_e}) gui::TapKey(key);
  // Selects the last typed letter. A selection of length 1 tells a kept selection from one that
  // was reset to a bare caret.
  gui::TapKey(GDK_KEY_Left, {GDK_KEY_Shift_L});
  gui::Settle();
  std::string note = ReadText(UnitId::超级编辑框1, p::rich_edit::Context);
  // The property yields RTF, with markup around the typed letters, so the word is searched for and
  // not compared whole.
  ASSERT_NE(note.find("note"), std::string::npos);
  int start = ReadInteger(UnitId::超级编辑框1, p::rich_edit::SelStart);
  int length = ReadInteger(UnitId::超级编辑框1, p::rich_edit::SelLength);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::rich_edit::Modified), 1);

  BackHome();
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::Visible), 0);
  NewNote();
  // The whole RTF text must come back identical, not just its plain letters.
  EXPECT_EQ(ReadText(UnitId::超级编辑框1, p::rich_edit::Context), note);
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::rich_edit::SelStart), start);
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::rich_edit::SelLength), length);
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::rich_edit::Modified), 1);
}

TEST_F(Views, FirstNewNoteShowsTheEmptyEditor) {
  NewNote();
  std::string note = ReadText(UnitId::超级编辑框1, p::rich_edit::Context);
  // Even an empty note is an RTF document, so emptiness has to be judged on its plain text.
  EXPECT_TRUE(runtime::richtext::LooksLikeRtf(note));
  EXPECT_EQ(runtime::richtext::PlainText(runtime::richtext::ReadRtf(note)), "");
  // Filling the editor for a new note must not count as an edit by the user.
  EXPECT_EQ(ReadInteger(UnitId::超级编辑框1, p::rich_edit::Modified), 0);
  EXPECT_EQ(ReadInteger(UnitId::组合框1, p::combo_box::Selection), 0);
  EXPECT_EQ(ReadInteger(UnitId::组合框2, p::combo_box::Selection), 0);
}

TEST_F(Views, APaneKeepsThePageItWasShowing) {
  test_support::LocalHttpServer server;
  server.route("/elsewhere.html", test_support::Response("<html><body>elsewhere</body></html>"));
  std::string address = server.url("/elsewhere.html");
  auto* pane = static_cast<runtime::units::WebPaneUnit*>(program_.form().Find(UnitId::超文本浏览框1));
  webkit_web_view_load_uri(pane->view(), address.c_str());
  // Both conditions are needed: just after the call the view may not be loading yet, while the
  // unit still reports the old address.
  ASSERT_TRUE(gui::PumpUntil([&] {
    return !webkit_web_view_is_loading(pane->view()) && ReadText(UnitId::超文本浏览框1, p::html_viewer::Url) == address;
  }));
  // Counted once the page is in, so any later request would mean a reload. The two pumps give such
  // a request time to arrive.
  size_t requests = server.requests().size();
  NewNote();
  gui::Pump(std::chrono::milliseconds(300));
  BackHome();
  gui::Pump(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadText(UnitId::超文本浏览框1, p::html_viewer::Url), address);
  EXPECT_EQ(server.requests().size(), requests);  // shown again, not loaded again
}

// Children of this process that ended and were never reaped.
int ZombieChildren() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Many entries of /proc are not processes, and a process can end during the walk. Neither
    // yields a line, and both are skipped.
    if (!std::getline(stat, line)) continue;
    // The command name stands in parentheses and may itself contain spaces or a closing
    // parenthesis, so the last one marks its end.
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    // Skips the parenthesis and the space after it. From "12 (sh) Z 7 0" this leaves "Z 7 0", so
    // the state is Z and the parent is 7.
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

// A stand-in for the desktop's opener, first on PATH, that records its arguments.
class WebDirectory : public testing::Test {
 protected:
  // Holds a space, both kinds of quotes, a semicolon and two command substitutions. A shell would
  // split, change or run these, so an unchanged arrival shows that none was involved.
  static constexpr const char* kAddress = "https://directory.test/a b/?q='1'&r=\"2\";$(touch pwned)`id`";

  static runtime::ProgramFiles WithAddress() {
    auto files = gui::ProgramUnderTest::Shipped();
    std::string pool = files.Text(runtime::kConstantPoolFile);
    const std::string key = R"("name": "WebDirectoryAddress", "text": ")";
    // The key must appear in the pool exactly as spelled here, spaces included. The position is
    // then the first character of the text, and the search below finds the quote and brace that
    // close the entry.
    size_t at = pool.find(key) + key.size();
    size_t end = pool.find("\"}", at);
    // JSON-escape the quotes of the address.
    std::string escaped;
    for (char c : std::string(kAddress)) {
      if (c == '"' || c == '\\') escaped += '\\';
      escaped += c;
    }
    pool.replace(at, end - at, escaped);
    files.Put(runtime::kConstantPoolFile, pool);
    return files;
  }

  void SetUp() override {
    // The process id keeps test processes that run at the same time apart.
    dir_ = std::filesystem::temp_directory_path() / ("opener-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    record_ = dir_ / "arguments";
    std::ofstream script(dir_ / "xdg-open");
    // Each argument is written followed by a line of two dashes. The script fills a .part file and
    // renames it at the end, so a waiting test never sees a half-written record.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"" << record_.string()
           << ".part\"\nmv \"" << record_.string() << ".part\" \"" << record_.string() << "\"\n";
    script.close();
    std::filesystem::permissions(dir_ / "xdg-open", std::filesystem::perms::owner_all);
    old_path_ = std::getenv("PATH");
    // Placed first, so this xdg-open is found before the system's. The old path stays behind it
    // because the script needs mv.
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    program_ = std::make_unique<gui::ProgramUnderTest>(WithAddress());
  }
  void TearDown() override {
    // The program goes first, while its PATH and the script still exist.
    program_.reset();
    setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }

  std::vector<std::string> RecordedArguments() {
    // If no record appears, the result is empty and the caller's check on the count ends the test.
    EXPECT_TRUE(gui::PumpUntil([&] { return std::filesystem::exists(record_); }));
    std::ifstream in(record_);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> arguments;
    std::string text = all.str();
    // The separator is four characters long. For "a b\n--\nc\n--\n" the first end is 3 and the
    // next start 7, which gives "a b" and then "c".
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\n--\n", at);
      if (end == std::string::npos) break;
      arguments.push_back(text.substr(at, end - at));
      at = end + 4;
    }
    // Removed so that the next call waits for a new record and does not read this one again.
    std::filesystem::remove(record_);
    return arguments;
  }

  std::map<UnitId, bool> Shown() {
    std::map<UnitId, bool> shown;
    for (const auto& unit : program_->form().units()) shown[unit->id()] = gtk_widget_is_visible(unit->box());
    return shown;
  }

  void Click(int x, int y) {
    gui::Click(gtk_widget_get_window(program_->form().client()), x, y);
    gui::Settle();
  }

  std::filesystem::path dir_, record_;
  std::string old_path_;
  std::unique_ptr<gui::ProgramUnderTest> program_;
};

TEST_F(WebDirectory, OpensTheAddressOutsideInBothViews) {
  for (const char* view : {"web view", "editor view"}) {
    SCOPED_TRACE(view);
    // The second round goes on in the same program, after switching it to the editor view.
    if (std::string(view) == "editor view") Click(590, 60);
    // Taken after the switch and before the button is pressed, so any difference comes from the
    // button alone.
    auto shown = Shown();
    std::string left = ReadText(UnitId::超文本浏览框1, p::html_viewer::Url);
    std::string right = ReadText(UnitId::超文本浏览框2, p::html_viewer::Url);
    Click(608, 296);
    auto arguments = RecordedArguments();
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_EQ(arguments[0], kAddress);  // one argument, byte for byte: no shell saw it
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(ReadText(UnitId::超文本浏览框1, p::html_viewer::Url), left);
    EXPECT_EQ(ReadText(UnitId::超文本浏览框2, p::html_viewer::Url), right);
  }
  // The file that the address's command substitution would have created in the working directory.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  // The opener was reaped: no child of ours is left, not even a zombie.
  gui::Pump(std::chrono::milliseconds(200));
  EXPECT_EQ(ZombieChildren(), 0);
}

}  // namespace
