// SPDX-License-Identifier: MIT
// The close button's roads and the minimise button. A close ends the process, so each case
// runs in a child process and reports what the user was asked from the exit routine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/routines.h"
#include "platform/Services.h"
#include "runtime/core/gbk.h"
#include "tests/gui/harness/gui_harness.h"

namespace {

using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;
namespace p = platform::property;

// Said by the exit routine, which the runtime runs once on its way out.
void ReportWhatWasAsked() {
  const auto& modal = gui::Modal();
  std::fprintf(stderr, "asked: boxes=%zu dialogs=%zu", modal.boxes.size(), modal.dialogs.size());
  if (!modal.boxes.empty()) {
    const auto& box = modal.boxes.front();
    std::fprintf(stderr, " text=%s caption=%s buttons=%d", box.text.c_str(), box.caption.c_str(), box.buttons);
  }
  std::fprintf(stderr, "\n");
}

void CloseWith(bool modified, std::deque<int> answers, std::deque<std::optional<std::string>> files) {
  gui::ProgramUnderTest program;
  platform::RuntimeHelperDispatch(platform::RuntimeHelper::RegisterExitRoutine, ReportWhatWasAsked);
  gui::Modal().Reset();
  gui::Modal().boxAnswers = std::move(answers);
  gui::Modal().dialogAnswers = std::move(files);
  if (modified) {
    platform::WriteUnitProperty(WindowId::Start, UnitId::超级编辑框1, p::rich_edit::Context, TypedValue::Text("note"));
    platform::WriteUnitProperty(WindowId::Start, UnitId::超级编辑框1, p::rich_edit::Modified, TypedValue::Logical(true));
  }
  gui::Click(gtk_widget_get_window(program.form().client()), 620, 14);
  gui::PumpUntil([&] { return !program.alive(); }, std::chrono::seconds(5));
  std::fprintf(stderr, "the close button returned\n");
  std::exit(3);
}

// The child starts afresh (a new display connection), as a forked one could not.
class CloseButton : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

std::string NoteFile() { return (std::filesystem::temp_directory_path() / "corvalen-close-note.rtf").string(); }

TEST_F(CloseButton, AnUnchangedNoteEndsAtOnceWithoutAQuestion) {
  EXPECT_EXIT(CloseWith(false, {}, {}), testing::ExitedWithCode(0), "asked: boxes=0 dialogs=0\n");
}

TEST_F(CloseButton, AChangedNoteAsksAndNoEndsWithoutSaving) {
  EXPECT_EXIT(CloseWith(true, {6}, {}), testing::ExitedWithCode(0),
              "asked: boxes=1 dialogs=0 text=笔记是否保存？ caption=信息提示 buttons=4\n");
}

TEST_F(CloseButton, ABoxThatCannotBeShownEndsWithoutSaving) {
  EXPECT_EXIT(CloseWith(true, {0}, {}), testing::ExitedWithCode(0), "asked: boxes=1 dialogs=0");
}

TEST_F(CloseButton, YesAndACancelledDialogEndWithoutASecondQuestion) {
  EXPECT_EXIT(CloseWith(true, {5}, {std::nullopt}), testing::ExitedWithCode(0), "asked: boxes=1 dialogs=1");
}

TEST_F(CloseButton, YesAndAChosenFileSaveTheNoteFirst) {
  std::filesystem::remove(NoteFile());
  EXPECT_EXIT(CloseWith(true, {5}, {NoteFile()}), testing::ExitedWithCode(0), "asked: boxes=1 dialogs=1");
  ASSERT_TRUE(std::filesystem::exists(NoteFile()));
  std::ifstream in(NoteFile());
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("note"), std::string::npos);
  std::filesystem::remove(NoteFile());
}

}  // namespace
