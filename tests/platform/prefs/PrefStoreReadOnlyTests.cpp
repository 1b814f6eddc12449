// A read-only store: changes live in memory, the file on disk stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/prefs/PrefStore.h"
#include "support/GameTestContext.h"

namespace fs = std::filesystem;
using rc::PrefStore;

namespace {

// Binary mode keeps the bytes unchanged, so comparing with the stored text is exact.
std::string ReadRaw(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PrefStoreReadOnly, ChangesStayInMemoryUntilWritingIsAllowedAgain) {
    rc::test::TempDir tmp;
    const fs::path file = tmp.Path() / "prefs.json";
    const std::string stored = R"({"version":1,"ints":{"pp_levels_cleared":3},"floats":{}})";
    std::ofstream(file, std::ios::binary) << stored;

    PrefStore s = PrefStore::Open(rc::test::QuietLog(), tmp.Path());
    // Set before the first change, because a writable store saves each change at once.
    s.SetReadOnly(true);
    s.SetInt("pp_levels_cleared", 4);
    s.SetFloat("music_volume", 0.5f);
    // Deleting and setting again leaves 5 as the pending value.
    s.DeleteKey("pp_levels_cleared");
    s.SetInt("pp_levels_cleared", 5);
    EXPECT_EQ(s.GetInt("pp_levels_cleared"), 5);
    EXPECT_EQ(s.GetFloat("music_volume"), 0.5f);
    // Save reports success although it writes nothing, and the next line proves the file is
    // unchanged.
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(ReadRaw(file), stored);
    // A second store sees the 3 on disk, not the 5 in memory.
    EXPECT_EQ(PrefStore::Open(rc::test::QuietLog(), tmp.Path()).GetInt("pp_levels_cleared"), 3);

    s.SetReadOnly(false);
    // The changes made while read-only were kept and are written now.
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(PrefStore::Open(rc::test::QuietLog(), tmp.Path()).GetInt("pp_levels_cleared"), 5);
}

}  // namespace
