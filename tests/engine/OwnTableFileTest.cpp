// OwnTableFile: a table file written by its export is kept only when complete.
#include "OwnTableFile.h"

#include "XException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Folder {
    Folder() {
        char pattern[] = "/tmp/qvx-engine-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string Read(const char* name) const {
        std::ifstream in(path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Has(const char* name) const { return std::filesystem::exists(path + "/" + name); }
    std::string path;
};

TEST(OwnTableFile, KeepsACompletedFileAndDropsAnUnfinishedOne) {
    Folder folder;
    const XSpec spec((folder.path + "/").c_str());
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        {
            OwnTableFile table(spec, "Done.hef", buffered);
            table.File().writeField("a");
            table.File().writeField("b");
            table.File().endLine();
            table.Complete();
        }
        EXPECT_EQ(folder.Read("Done.hef"), "a\tb\r\n");

        // An export that fails half-way, over an older complete file.
        try {
            OwnTableFile table(spec, "Done.hef", buffered);
            table.File().writeField("partial");
            table.File().endLine();
            throw XException("read error");
        } catch (const XException&) {
        }
        // The older complete file stays as it was, and nothing partial is left.
        EXPECT_EQ(folder.Read("Done.hef"), "a\tb\r\n");
        EXPECT_FALSE(folder.Has("Done.hef.part"));
    }
}

} // namespace
