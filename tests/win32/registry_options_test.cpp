// Keys made with a class and as volatile: the class reads back through the
// enumeration, a restart drops volatile keys with what is below them, and
// RegEnumKeyA lists subkeys until ERROR_NO_MORE_ITEMS.
#include <cstring>
#include <string>

#include "simregistry.h"
#include "win32_fixture.h"

namespace w32test {
namespace {

namespace registry = ntsim::registry;

// Checks key classes, volatile keys and subkey enumeration, setting up and inspecting keys through
// ntsim::registry while the Win32 registry calls do the work under test. The fixture keeps one
// process current for the whole test body, so the tests open no scope themselves. The calls return
// their error directly, so the tests compare return values and do not read GetLastError.
class RegistryOptionsTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    // Held by pointer because the scope has to outlive SetUp and last until TearDown.
    as_ = std::make_unique<ntsim::ScopedProcess>(Program());
  }
  void TearDown() override {
    // Ends the process scope before the base fixture is torn down; left to the destructor, it
    // would end afterwards.
    as_.reset();
    Win32Test::TearDown();
  }
  std::unique_ptr<ntsim::ScopedProcess> as_;
};

TEST_F(RegistryOptionsTest, VolatileKeysGoAtTheRestartWithTheirClass) {
  registry::CreateKey("HKLM\\Software\\Opts");
  HKEY key = nullptr;
  DWORD disposition = 0;
  // An array, since the class parameter is a pointer to non-const char and a literal does not
  // convert to it.
  char cls[] = "Marker class";
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Opts\\Mark", 0, cls,
                            REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Opts\\Kept", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Made without asking for volatile; it has to disappear with its volatile parent all the same.
  registry::CreateKey("HKLM\\Software\\Opts\\Mark\\Below");
  EXPECT_EQ(registry::KeyClass("HKLM\\Software\\Opts\\Mark"), "Marker class");
  EXPECT_TRUE(registry::KeyIsVolatile("HKLM\\Software\\Opts\\Mark"));
  EXPECT_FALSE(registry::KeyIsVolatile("HKLM\\Software\\Opts\\Kept"));

  HKEY opts = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Opts", 0, KEY_READ, &opts), ERROR_SUCCESS);
  char name[32], classText[32];
  // Both sizes go in as buffer sizes with room for the NUL and come back as lengths without it,
  // hence 12 for "Marker class".
  DWORD nameSize = sizeof name, classSize = sizeof classText;
  // Index 1 is Mark although it was made first: the subkeys are listed by name, so Kept takes
  // index 0.
  ASSERT_EQ(RegEnumKeyExA(opts, 1, name, &nameSize, nullptr, classText, &classSize, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Mark");
  EXPECT_STREQ(classText, "Marker class");
  EXPECT_EQ(classSize, 12u);
  // Opening an existing key keeps the class it was made with.
  char other[] = "Other";
  // The path is relative to opts, and "Other" is ignored because Mark exists; the disposition
  // tells opening from creating.
  ASSERT_EQ(RegCreateKeyExA(opts, "Mark", 0, other, 0, KEY_READ, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  EXPECT_EQ(registry::KeyClass("HKLM\\Software\\Opts\\Mark"), "Marker class");

  // Below a volatile key only volatile keys can be made; every key the call
  // makes is volatile.
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Opts\\Mark\\Lasting", 0, nullptr, 0,
                            KEY_READ, nullptr, &key, nullptr),
            ERROR_CHILD_MUST_BE_VOLATILE);
  // Neither Gone nor Too exists, so one call makes both, and the check below looks at the
  // intermediate key.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Gone\\Too", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_READ, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(registry::KeyIsVolatile("HKLM\\Software\\Gone"));

  // Plays the restart. The handle opts stays open across it, on a key that is not volatile and so
  // survives with Kept.
  registry::DropVolatileKeys();
  EXPECT_FALSE(registry::KeyExists("HKLM\\Software\\Gone"));
  EXPECT_FALSE(registry::KeyExists("HKLM\\Software\\Opts\\Mark"));
  EXPECT_FALSE(registry::KeyExists("HKLM\\Software\\Opts\\Mark\\Below"));
  EXPECT_TRUE(registry::KeyExists("HKLM\\Software\\Opts\\Kept"));
  RegCloseKey(opts);
}

TEST_F(RegistryOptionsTest, EnumKeyListsTheSubkeysUntilNoMoreItems) {
  registry::CreateKey("HKLM\\Software\\Opts\\Alpha");
  registry::CreateKey("HKLM\\Software\\Opts\\Beta");
  HKEY opts = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Opts", 0, KEY_READ, &opts), ERROR_SUCCESS);
  char name[8];
  EXPECT_EQ(RegEnumKeyA(opts, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Alpha");
  EXPECT_EQ(RegEnumKeyA(opts, 1, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Beta");
  // Two subkeys fill indexes 0 and 1, so 2 is the first index past the end.
  EXPECT_EQ(RegEnumKeyA(opts, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyA(opts, 0, name, 5), ERROR_MORE_DATA);  // "Alpha" needs 6
  RegCloseKey(opts);
}

}  // namespace
}  // namespace w32test
