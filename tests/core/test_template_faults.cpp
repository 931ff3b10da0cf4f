// SPDX-License-Identifier: MIT
// A template that cannot be read or a start window that cannot be loaded ends the runtime
// with its error box and exit code -1 (255 to the shell), before any window exists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Services.h"
#include "runtime/core/template_parse.h"
#include "runtime/session.h"

namespace {

std::string Template() {
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  return files.Text(runtime::kWindowTemplateFile);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Starts the runtime on the altered files; the error box goes to stderr without a display.
void Start(runtime::ProgramFiles files) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  runtime::StartOptions options;
  options.program = &CorvalenProgram();
  options.files = std::move(files);
  runtime::PrepareRuntime(std::move(options));
  platform::RuntimeHelperDispatch(platform::RuntimeHelper::StartRuntime);
  platform::LoadStartWindow(platform::WindowId::Start);
  std::exit(0);
}

runtime::ProgramFiles With(const std::string& window_json) {
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  files.Put(runtime::kWindowTemplateFile, window_json);
  return files;
}

struct Fault {
  const char* what;
  std::string from, to;
};

TEST(TemplateFaults, EachIsTheTemplateError) {
  const Fault faults[] = {
      {"unknown type", R"("type": "ShapeBox")", R"("type": "Hologram")"},
      {"duplicate id", R"("id": "0x160101d2")", R"("id": "0x160101d3")"},
      {"parent that does not exist", R"("parent": "0x16010003")", R"("parent": "0x16999999")"},
      {"parent that holds no units", R"("parent": "0x16010003")", R"("parent": "0x160100e0")"},
      {"routine that does not exist", R"("routine": "OnTickerTimer")", R"("routine": "OnTickerTimr")"},
      {"missing picture file", R"("pictures/close.jpg")", R"("pictures/closed.jpg")"},
      {"unknown setting", R"("escCloses": 1)", R"("escClosez": 1)"},
      {"not JSON", R"({)", R"([[)"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    auto files = With(Replace(Template(), fault.from, fault.to));
    EXPECT_EXIT(Start(files), testing::ExitedWithCode(255), "错误\\]\n运行时出错!\n\n错误信息：载入窗口模板数据段出错!");
  }
}

TEST(TemplateFaults, MissingTemplateFileIsTheTemplateError) {
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  files.Remove(runtime::kConstantPoolFile);
  EXPECT_EXIT(Start(files), testing::ExitedWithCode(255), "载入窗口模板数据段出错!");
}

TEST(TemplateFaults, NoStartWindowIsTheLoadError) {
  auto files = With(Replace(Template(), R"("id": "0x52010001")", R"("id": "0x52010002")"));
  EXPECT_EXIT(Start(files), testing::ExitedWithCode(255), "运行时出错!\n\n错误信息：载入启动窗口失败");
}

TEST(TemplateFaults, ShippedTemplateResolvesEveryBinding) {
  // Runs up to the start window, which needs a display: without one the runtime stops there,
  // and the template itself was read.
  auto files = runtime::ProgramFiles::FromEmbedded(runtime::EmbeddedProgramFiles());
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        runtime::StartOptions options;
        options.program = &CorvalenProgram();
        options.files = files;
        runtime::PrepareRuntime(std::move(options));
        platform::RuntimeHelperDispatch(platform::RuntimeHelper::StartRuntime);
        std::fputs("template read\n", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "template read");
}

}  // namespace
