// The EDI viewer formats as the package provides them: registered by ZORLIB.BPL's initialisation in
// the order of the viewer's format list, into the host's one registry, and removed when the
// package is unloaded. The common code lists come and go with the package the same way.

#include "EDIViewer/VEXA.EDIViewer.Format.h"
#include "VEXAShared/VEXA.ConstHelper.h"
#include "VEXAShared/RTL/Application.h"
#include "VEXAShared/RTL/Platform.h"
#include "plugins/uVEXADLLManager.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

using VEXA::EDIViewer::Format::VEXAEDIViewerFormatList;

namespace {

const std::string ModuleFile = std::string(VEXA_BIN_DIR) + "/ZORLIB.BPL";

const std::vector<std::string> PackageFormats = {
    "ANSI X12 5010 271",
    "ANSI X12 5010 270",
    "ANSI X12 5010 999",
    "AL BCBS Eligibility File (AB50): Summary Plan Description Request (SPD)",
    "AL BCBS Eligibility File (AB51): Summary Plan Description Options Request",
    "AL BCBS Eligibility File (AB5A): Summary Plan Description Response",
    "AL BCBS Eligibility File (AB5B): Summary Plan Description Options Response",
    "HL7 v2.3.1",
    "HL7 v2.5.1",
};

std::vector<std::string> RegisteredFormats() {
  std::vector<std::string> Names;
  for (const auto* F : VEXAEDIViewerFormatList().List()) Names.push_back(F->FormatName());
  return Names;
}

bool ModuleMapped() {
  void* H = dlopen(ModuleFile.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (H) dlclose(H);
  return H != nullptr;
}

void DrainUnloads() {
  for (int I = 0; I < 200 && uVEXADLLManager::TFreeDLL::InstanceCount() > 0; ++I)
    Application::ProcessMessagesFor(5);
}

TEST(ZorLibModuleFormats, RegisteredWhileThePackageIsLoadedAndRemovedWhenItIsUnloaded) {
  spdlog::set_level(spdlog::level::err);
  ASSERT_TRUE(RegisteredFormats().empty()) << "this program registers no format of its own";
  using VEXA::ConstHelper::CommonConsts;
  ASSERT_FALSE(CommonConsts::Initialized());
  uVEXADLLManager::TVEXADLLManager DLLs;
  // Twice: an unloaded package is really gone, so loading it again initialises it again.
  for (int Round = 1; Round <= 2; ++Round) {
    SCOPED_TRACE(Round);
    ASSERT_TRUE(DLLs.Add(ModuleFile, true, uVEXADLLManager::dtPackage));
    EXPECT_EQ(RegisteredFormats(), PackageFormats);
    ASSERT_TRUE(CommonConsts::Initialized());
    EXPECT_EQ(CommonConsts::Instance()->Sex->Male->ID(), "M");
    const auto& List = VEXAEDIViewerFormatList();
    ASSERT_EQ(List.Count(), 9);
    EXPECT_NE(List.Items(0)->FlatFileScrubberClass(), nullptr);
    EXPECT_NE(List.Items(1)->FlatFileScrubberClass(), nullptr);
    EXPECT_EQ(List.Items(2)->FlatFileScrubberClass(), nullptr);
    // The formats work from the host's side: detection and parsing run the package's code.
    auto* Format = List.Detect("000012AB50  ");
    ASSERT_NE(Format, nullptr);
    EXPECT_EQ(Format->FormatName(), PackageFormats[3]);
    // HL7 files go to the model their MSH-12 names.
    auto* HL7 = List.Detect("MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.3.1\r");
    ASSERT_NE(HL7, nullptr);
    EXPECT_EQ(HL7->FormatName(), "HL7 v2.3.1");
    HL7 = List.Detect("MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.5.1\r");
    ASSERT_NE(HL7, nullptr);
    EXPECT_EQ(HL7->FormatName(), "HL7 v2.5.1");
    auto HL7File = HL7->FlatFileClass()->Create();
    HL7File->ReadFromString("MSH|^~\\&|A|B|C|D|20240101||ADT^A04|1|P|2.5.1\rPID|1\r");
    EXPECT_EQ(HL7File->RecordCount(), 2);
    HL7File.reset();

    DLLs.RemoveDLL(DLLs.GetHandle(ModuleFile));
    DrainUnloads();
    EXPECT_TRUE(RegisteredFormats().empty());
    EXPECT_FALSE(CommonConsts::Initialized());
    EXPECT_FALSE(ModuleMapped()) << "the package could not be unloaded";
  }
}

// A host that ends without unloading the package: the loader finalises the module only after the
// exit handlers have destroyed the static objects of the program and of the module.
TEST(ZorLibModuleFormatsDeathTest, AProcessThatEndsWithThePackageLoadedExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string Error;
        Platform::TModuleHandle Module = Platform::LoadModule(ModuleFile, Error);
        std::exit(Module != nullptr && VEXAEDIViewerFormatList().Count() == 9 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
