// SPDX-License-Identifier: MIT
// The creation routine and the views, against a runtime without a window: which properties
// the routines write, in which order, and that they release what they receive.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/routines.h"
#include "runtime/core/memory.h"
#include "tests/app/fake_runtime.h"

namespace {

using platform::TypeCode;
using platform::TypedValue;
using platform::UnitId;
using platform::WindowId;

struct VisibilityWrite {
  UnitId unit;
  int visible;
  bool operator==(const VisibilityWrite&) const = default;
};

std::vector<VisibilityWrite> journal;
std::vector<std::string> requested;  // addresses HttpGet and OpenAddress were given
std::string body;                    // what the fake HttpGet answers

// A unit that records its visibility writes in one journal for all units.
class Recorder final : public runtime::PropertyTarget {
 public:
  Recorder(UnitId id, TypeCode type) : id_(id), type_(type) {}
  std::string content;
  TypedValue ReadProperty(platform::Property property) override {
    if (property == platform::property::edit_box::Content && type_ == TypeCode::EditBox) {
      return TypedValue::Text(runtime::NewTextOrAbsent(content));
    }
    return inner_.ReadProperty(property);
  }
  bool WriteProperty(platform::Property property, const TypedValue& value) override {
    if (property == platform::property::Visible) journal.push_back({id_, value.AsInteger()});
    else if (property != platform::property::Left && property != platform::property::Width &&
             property != platform::property::label::Caption && property != platform::property::timer::Interval) {
      ADD_FAILURE() << "unexpected write of property " << static_cast<int>(property);
    }
    return inner_.WriteProperty(property, value);
  }
  TypeCode Type() const override { return type_; }

 private:
  UnitId id_;
  TypeCode type_;
  fake::Unit inner_{TypeCode::Label};
};

TypedValue FakeHttpGet(int32_t count, const TypedValue* args) {
  requested.emplace_back(runtime::TextOf(runtime::ArgumentAt(count, args, 0)));
  return TypedValue::Bytes(runtime::NewByteSetOrAbsent({reinterpret_cast<const uint8_t*>(body.data()), body.size()}));
}

TypedValue FakeOpenAddress(int32_t count, const TypedValue* args) {
  requested.emplace_back(runtime::TextOf(runtime::ArgumentAt(count, args, 0)));
  return TypedValue::Logical(true);
}

class Views : public testing::Test {
 protected:
  void SetUp() override {
    fake::LoadShippedPool();
    runtime::RegisterLibraryCommand(platform::command::HttpGet, FakeHttpGet);
    runtime::RegisterLibraryCommand(platform::command::OpenAddress, FakeOpenAddress);
    const std::pair<UnitId, TypeCode> units[] = {
        {UnitId::新建笔记, TypeCode::PicBtn},      {UnitId::返回首页, TypeCode::PicBtn},
        {UnitId::打开笔记, TypeCode::PicBtn},      {UnitId::保存笔记, TypeCode::PicBtn},
        {UnitId::超文本浏览框1, TypeCode::HtmlViewer}, {UnitId::超文本浏览框2, TypeCode::HtmlViewer},
        {UnitId::超级编辑框1, TypeCode::RichEdit}, {UnitId::大小, TypeCode::TransLabel},
        {UnitId::组合框1, TypeCode::ComboBox},     {UnitId::颜色, TypeCode::TransLabel},
        {UnitId::组合框2, TypeCode::ComboBox},     {UnitId::编辑框1, TypeCode::EditBox},
        {UnitId::滚动条, TypeCode::Label},         {UnitId::背景条, TypeCode::ShapeBox},
        {UnitId::控制时钟, TypeCode::Timer},
    };
    for (auto [id, type] : units) {
      units_[id] = std::make_unique<Recorder>(id, type);
      runtime::RegisterUnit(WindowId::Start, id, units_[id].get());
    }
    journal.clear();
    requested.clear();
    blocks_ = runtime::LiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(runtime::LiveBlocks(), blocks_) << "a routine kept a block it received";
    for (auto& [id, unit] : units_) runtime::UnregisterUnit(WindowId::Start, id);
  }
  std::map<UnitId, std::unique_ptr<Recorder>> units_;
  int64_t blocks_ = 0;
};

const std::vector<VisibilityWrite> kHidingStep = {
    {UnitId::组合框1, 0}, {UnitId::大小, 0}, {UnitId::颜色, 0}, {UnitId::组合框2, 0}, {UnitId::保存笔记, 0}};
const std::vector<VisibilityWrite> kWebView = {
    {UnitId::新建笔记, 1}, {UnitId::返回首页, 0}, {UnitId::打开笔记, 1},    {UnitId::超文本浏览框1, 1},
    {UnitId::超文本浏览框2, 1}, {UnitId::超级编辑框1, 0}, {UnitId::保存笔记, 0}, {UnitId::大小, 0},
    {UnitId::组合框1, 0}, {UnitId::颜色, 0}, {UnitId::组合框2, 0}};
const std::vector<VisibilityWrite> kEditorView = {
    {UnitId::新建笔记, 0}, {UnitId::超级编辑框1, 1}, {UnitId::超文本浏览框1, 0}, {UnitId::超文本浏览框2, 0},
    {UnitId::返回首页, 1}, {UnitId::打开笔记, 1},    {UnitId::保存笔记, 1},      {UnitId::大小, 1},
    {UnitId::组合框1, 1},  {UnitId::颜色, 1},        {UnitId::组合框2, 1}};

TEST_F(Views, EachOperationWritesItsColumnInOrder) {
  struct Case {
    const char* name;
    void (*operation)();
    const std::vector<VisibilityWrite>* writes;
  };
  const Case cases[] = {
      {"back home", OnBackHomeClicked, &kWebView},
      {"new note", OnNewNoteClicked, &kEditorView},
      {"editor view", ShowEditorView, &kEditorView},
  };
  for (const auto& c : cases) {
    journal.clear();
    c.operation();
    EXPECT_EQ(journal, *c.writes) << c.name;
  }
}

TEST_F(Views, WebDirectoryOpensThePoolAddressAndWritesNothing) {
  OnWebDirectoryClicked();
  EXPECT_TRUE(journal.empty());
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0], platform::GetConstant(platform::Constant::WebDirectoryAddress).AsText());
}

TEST_F(Views, CreationDownloadsStartsTheTickerAndEndsWithTheHidingStep) {
  struct Case {
    std::string address, body, ticker;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1/news.txt", "abc", "abc"},
      {"http://127.0.0.1:1/news.txt", std::string("ab\0cd", 5), "ab"},
      {"http://127.0.0.1:1/news.txt", std::string("\0ab", 3), ""},
      {"http://127.0.0.1:1/news.txt", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    journal.clear();
    requested.clear();
    units_[UnitId::编辑框1]->content = c.address;
    body = c.body;
    OnMainWindowCreated();
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], c.address);  // an absent address goes out as the empty text
    TypedValue caption = platform::ReadUnitProperty(WindowId::Start, UnitId::滚动条, platform::property::label::Caption);
    EXPECT_EQ(std::string(runtime::TextOf(caption.AsText())), c.ticker);
    platform::RuntimeFree(caption.AsText());
    EXPECT_EQ(platform::ReadUnitProperty(WindowId::Start, UnitId::控制时钟, platform::property::timer::Interval).AsInteger(), 50);
    EXPECT_EQ(journal, kHidingStep);
  }
}

}  // namespace
