// Tests of XTagFile: the exact bytes written and the tag walk over them.
#include "XTagFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks that XTagFile writes a tag file byte for byte and reads it back as a walk over tags and
// their attributes. Writing calls openForWriting with the root name, then start tags, attributes
// and raw text in order, and finally writeEndTag before close. Reading opens with openAndCheckRoot
// and then calls findNextTag and readAttribute in turn; readAll collects these into Element
// records, each a tag name with its name-value pairs in file order.
struct Element {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Attributes are drained with readAttribute before the next findNextTag, and the loop ends when no
// tag is left.
std::vector<Element> readAll(XTagFile& file) {
    std::vector<Element> elements;
    XString tag, name, value;
    while (file.findNextTag(tag)) {
        Element element{tag.c_str(), {}};
        while (file.readAttribute(name, value))
            element.attributes.emplace_back(name.c_str(), value.c_str());
        elements.push_back(element);
    }
    return elements;
}

} // namespace

TEST(XTagFile, writesTheStateFileLayout) {
    TempFolder temp;
    const XSpec spec((temp / "SchoolConfig.xml").c_str());
    XTagFile file;
    file.openForWriting(spec, "SchoolConfig");
    file.writeTagStart("LastDistrict");
    file.writeAttribute("LastDistrictValue", "D 1");
    // writeText adds its bytes as given, so the caller supplies the element's closing "/>" and
    // line end.
    file.writeText("/>\r\n");
    file.writeTagStart("UpdateDate");
    file.writeAttribute("UpdateDateValue", "25-Jul-2011");
    file.writeText("/>\r\n");
    file.writeEndTag("SchoolConfig");
    file.close();
    EXPECT_EQ(TempFolder::readFile(temp / "SchoolConfig.xml"),
              "<SchoolConfig>\r\n"
              "<LastDistrict LastDistrictValue=\"D 1\"/>\r\n"
              "<UpdateDate UpdateDateValue=\"25-Jul-2011\"/>\r\n"
              "</SchoolConfig>\r\n");

    XTagFile reader;
    ASSERT_TRUE(reader.openAndCheckRoot(spec, "SchoolConfig"));
    const std::vector<Element> elements = readAll(reader);
    // The root tag itself is not returned as an element.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].tag, "LastDistrict");
    ASSERT_EQ(elements[0].attributes.size(), 1u);
    EXPECT_EQ(elements[0].attributes[0].first, "LastDistrictValue");
    EXPECT_EQ(elements[0].attributes[0].second, "D 1");
    EXPECT_EQ(elements[1].tag, "UpdateDate");
    EXPECT_EQ(elements[1].attributes.at(0).second, "25-Jul-2011");
}

TEST(XTagFile, skipsDeclarationsClosingTagsAndBlankLines) {
    TempFolder temp;
    TempFolder::writeFile(temp / "s.xml", "<Root>\r\n"
                                          "<?xml version=\"1.0\"?>\n"
                                          "\r\n"
                                          "  <A x=\"1\" y=\"\" />\n"
                                          "<B>\r\n"
                                          "</B>\r\n"
                                          "<C z=\"a/b c\"/></Root>\r\n");
    XTagFile file;
    ASSERT_TRUE(file.openAndCheckRoot(XSpec((temp / "s.xml").c_str()), "Root"));
    // The declaration, the blank line, the closing tags and the leading spaces are all passed
    // over, leaving A, B and C.
    const std::vector<Element> elements = readAll(file);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].tag, "A");
    ASSERT_EQ(elements[0].attributes.size(), 2u);
    // An attribute written as y="" reads back with an empty value.
    EXPECT_EQ(elements[0].attributes[1], std::make_pair(std::string("y"), std::string()));
    EXPECT_EQ(elements[1].tag, "B");
    EXPECT_TRUE(elements[1].attributes.empty());
    EXPECT_EQ(elements[2].tag, "C");
    // A slash inside a quoted value does not end the tag.
    EXPECT_EQ(elements[2].attributes.at(0).second, "a/b c");
}

TEST(XTagFile, rootCheck) {
    TempFolder temp;
    TempFolder::writeFile(temp / "other.xml", "<Other>\r\n<A v=\"1\"/>\r\n</Other>\r\n");
    XTagFile file;
    EXPECT_FALSE(file.openAndCheckRoot(XSpec((temp / "other.xml").c_str()), "SchoolConfig"));
    // The file is closed after each check before it is opened again.
    file.close();
    // An empty root name accepts any root.
    EXPECT_TRUE(file.openAndCheckRoot(XSpec((temp / "other.xml").c_str()), ""));
    file.close();
    // A missing file is no state file, and reading must not create one.
    EXPECT_FALSE(file.openAndCheckRoot(XSpec((temp / "missing.xml").c_str()), "SchoolConfig"));
    EXPECT_FALSE(std::filesystem::exists(temp / "missing.xml"));
    TempFolder::writeFile(temp / "empty.xml", "");
    // An empty file has no root tag and fails the check.
    EXPECT_FALSE(file.openAndCheckRoot(XSpec((temp / "empty.xml").c_str()), "SchoolConfig"));
}
