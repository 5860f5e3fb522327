// Custom fields: unique names, the #custom lines and the configuration files.
#include "TestWriter.h"

#include "SISExpCustomField.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Shared opening of the configuration files checked below; both the list form and the example form
// start with these exact bytes.
const std::string head = "//////////////////////////////////////////////////////////////////////"
                         "//////////////////////////\r\n"
                         "// Medical Fields\r\n//\r\n// Instructions:\r\n//\r\n"
                         "// To include a user-defined field in the export:\r\n";

// Instructions that the list form writes after the shared opening; the example form writes its own
// numbered steps instead, built from one of the fields.
const std::string listInstructions =
    "// Listed below are the list of custom fields exported by this bridge.  \r\n"
    "// You can control many aspects of the custom field:\r\n"
    "//\t1. If the field you want is listed as #customhiddenfield change it to another field "
    "type\r\n"
    "//\t   if you want it to be displayed.  Or you can change where it appears by changing the "
    "type of custom field as below:\r\n"
    "//\t\t#custombasicfield\t\tTo have it appear on the ID tab\r\n"
    "//\t\t#customschoolfield\t\tTo have it appear on the School tab\r\n"
    "//\t\t#customcomfield\t\tTo have it appear on the Contact tab\r\n"
    "//\t\t#custommedfield\t\tTo have it appear in the Medical Section\r\n"
    "//\t\t#customgradefield \t\tTo have it appear as a Grade column\r\n"
    "//\t\t#customcndoutfield\t\tTo have it appear in the Conduct Outcomes Section\r\n"
    "//\t\t#customcndinfield\t\tTo have it appear in the Conduct Incident Section\r\n"
    "//\t\t#customhiddenfield\t\tTo have it not appear in Hollimar\r\n"
    "//\t2. Change the second quoted field on the line to the title you wish the field to "
    "appear as.\r\n"
    "//\r\n\r\n";

//! A list with two typed fields, one untyped field and two header columns.
void Fill(SISExpCustomFieldList& list) {
    // A field with a type shows up as a commented line in both forms, and the untyped field shows
    // up in neither. The title with embedded quotes is written as Family Doc on the field line, so
    // the quotes are dropped.
    HDEWriter::AddCustomField(list, "HealthNo", "Health Card", "#custommedfield", "noformat");
    HDEWriter::AddCustomField(list, "Untyped", "Untyped", "", "");
    HDEWriter::AddCustomField(list, "Doctor", "Family \"Doc\"", "#customhiddenfield", "");
    // In the list form these header columns are written tab-separated under the list name. The
    // example test clears them first.
    list.header.AddField("MedStdRef");
    list.header.AddField("HealthNo");
}

// A name that is already in the list is ignored, so the first title, type and format stay and the
// count does not grow.
TEST(CustomFieldList, FirstDefinitionOfANameWins) {
    SISExpCustomFieldList list("", "", "");
    HDEWriter::AddCustomField(list, "BirthCity", "Birth City", "#custombasicfield", "noformat");
    HDEWriter::AddCustomField(list, "Alpha", "A", "#customhiddenfield", "");
    HDEWriter::AddCustomField(list, "BirthCity", "City of Birth", "#customhiddenfield", "x");
    ASSERT_EQ(2, list.count());
    EXPECT_STREQ("BirthCity", list.at(0)->name.c_str());
    EXPECT_STREQ("Birth City", list.at(0)->title.c_str());
    EXPECT_STREQ("#custombasicfield", list.at(0)->type.c_str());
    EXPECT_STREQ("Alpha", list.at(1)->name.c_str());
    EXPECT_TRUE(list.Contains("Alpha"));
    // Contains compares names case-sensitively: "Alpha" is found and "alpha" is not.
    EXPECT_FALSE(list.Contains("alpha"));
}

// Each test writes into its own temporary folder, so the existing-file checks start from an empty
// directory.
class CustomFieldConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writer.hdeFolder = FolderSpec(dir.path());
    }
    // Keeps the writer's folder and swaps in the given file name.
    XSpec PathOf(const char* name) {
        XSpec path(writer.hdeFolder);
        path.setName(name);
        return path;
    }

    QTemporaryDir dir;
    TestWriter writer;
};

TEST_F(CustomFieldConfigTest, ListFormShowsEveryTypedFieldCommented) {
    SISExpCustomFieldList list("Medical Fields", "MedFields.hef", "MedFields.txt");
    Fill(list);
    // The .txt name selects the list form. It holds each typed field as a commented line, then the
    // list name, the header columns, an #include of the list's table file and a closing "*".
    writer.WriteCustomFieldConfig(PathOf("MedFields.txt"), list);
    EXPECT_EQ(head + listInstructions +
                  "//#custommedfield \"HealthNo\" \"Health Card\" \"noformat\"\r\n"
                  "//#customhiddenfield \"Doctor\" \"Family Doc\" \"\"\r\n"
                  "// Medical Fields\r\nMedStdRef\tHealthNo\r\n#include \"MedFields.hef\"\r\n"
                  "*\r\n\r\n",
              ReadBytes(dir.path() + "/MedFields.txt"));
}

TEST_F(CustomFieldConfigTest, ExampleFormUsesTheLastTypedField) {
    SISExpCustomFieldList list("Medical Fields", "MedFields.hef", "MedFields.hde");
    Fill(list);
    // With no header columns the example form ends with a blank line after the field lines. No
    // #include and no "*" follow.
    list.header.ClearFields();
    writer.WriteCustomFieldConfig(PathOf("MedFields.hde"), list);
    // The worked example in the instructions uses the last typed field, Doctor. There its title
    // appears as given, quotes included, while the field line below drops them.
    EXPECT_EQ(head +
                  "//\t1. Find the line representing the field you wish to define from the list "
                  "below.  \r\n"
                  "//       Consult your user guide for information on available fields.\r\n"
                  "//\t2. Remove the \"//\" from the start of the line you wish to include.  "
                  "This lets Vantrel\r\n"
                  "//\t\t\"see\" the field during import.\r\n"
                  "//\t3. Change the second quoted field on the line to the title you wish the "
                  "field to appear\r\n"
                  "//       beside in Hollimar.  For example, to include Family \"Doc\" as "
                  "Health #, change the\r\n"
                  "//       first field from: \r\n"
                  "//\r\n"
                  "//           //#customhiddenfield \"Doctor\" \"Family \"Doc\"\"\r\n"
                  "//\r\n//       to\r\n//\r\n"
                  "//           #customhiddenfield \"Doctor\" \"Health #\"\r\n"
                  "//\r\n"
                  "//  IMPORTANT: The titles you choose for custom fields must be unique or else "
                  "the data will not\r\n"
                  "//             import correctly.\r\n"
                  "//\r\n\r\n"
                  "//#custommedfield \"HealthNo\" \"Health Card\" \"noformat\"\r\n"
                  "//#customhiddenfield \"Doctor\" \"Family Doc\" \"\"\r\n"
                  "\r\n",
              ReadBytes(dir.path() + "/MedFields.hde"));
}

// An existing file is never overwritten, so the user's edits survive. A .hde file is skipped when
// no field has a type, but a .txt file is still written.
TEST_F(CustomFieldConfigTest, ConfigurationIsWrittenOnlyWhenItMayBe) {
    const struct {
        const char* name;
        const char* fileName;
        bool typedField;
        const char* existing;
        bool written;
    } cases[] = {
        {"an existing file keeps the user's edits", "Keep.txt", true, "user edits\r\n", false},
        {"an existing example file too", "Keep.hde", true, "user edits\r\n", false},
        {"example form without a typed field", "Empty.hde", false, nullptr, false},
        {"list form without a typed field", "Empty.txt", false, nullptr, true},
        {"extension compared exactly", "Upper.HDE", false, nullptr, true},
    };
    // Each case has its own file name, so cases that share the folder do not see each other's
    // files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.fileName;
        if (c.existing)
            WriteBytes(path, c.existing);
        // "Upper.HDE" is written like a list file because the extension test is case-sensitive and
        // does not match ".hde".
        SISExpCustomFieldList list("Medical Fields", "", c.fileName);
        // An empty type leaves the list without any typed field.
        HDEWriter::AddCustomField(list, "HealthNo", "Health", c.typedField ? "#custommedfield" : "",
                                  "");
        writer.WriteCustomFieldConfig(PathOf(c.fileName), list);
        // For a file that was already there, the bytes must be unchanged; otherwise the test only
        // checks whether the file now exists.
        if (c.existing)
            EXPECT_EQ(c.existing, ReadBytes(path));
        else
            EXPECT_EQ(c.written, QFileInfo::exists(path));
    }
}

// The master file's name comes from the bridgeShortName_ parameter plus ".HDE", and it is written
// across the StartImport and FinishImport calls.
TEST_F(CustomFieldConfigTest, MasterIncludesAdditionalListsAndWritesTheirFiles) {
    // A fixed clock makes the timing block the same on every run. ResetClock afterwards puts later
    // tests back on the real clock.
    SetClock(26, 7, 2011, 13, 5, 9);
    writer.params["bridgeShortName_"] = "QuorvexSIS";
    // The first list has fields and header columns, the second has nothing, and the third has one
    // typed field but no header.
    auto* first = new SISExpCustomFieldList("Medical Fields", "MedFields.hef", "MedFields.txt");
    Fill(*first);
    auto* second = new SISExpCustomFieldList("Empty Fields", "", "Empty.txt");
    auto* third = new SISExpCustomFieldList("Staff Fields", "", "StaffFields.txt");
    HDEWriter::AddCustomField(*third, "Room", "Room", "#customschoolfield", "");
    writer.additionalCustomFieldLists.append(first);
    writer.additionalCustomFieldLists.append(second);
    writer.additionalCustomFieldLists.append(third);
    // StartImport must come before FinishImport, which writes the master file and each list's
    // configuration file.
    writer.StartImport();
    // StartImport empties the lists' headers.
    EXPECT_EQ(0, first->header.fields.count());
    writer.FinishImport();
    ResetClock();

    const std::string master = ReadBytes(dir.path() + "/QuorvexSIS.HDE");
    // Every list but the first is announced in the banner.
    EXPECT_EQ(std::string::npos, master.find("import Medical Fields"));
    EXPECT_NE(std::string::npos, master.find("//\r\n// If you wish to import Empty Fields, please "
                                             "see Empty.txt in the folder that\r\n//  contains "
                                             "this file.\r\n"));
    // Lists with fields are included; every list gets its configuration file.
    EXPECT_NE(std::string::npos,
              master.find("// Medical Fields\r\n#include \"MedFields.txt\"\r\n\r\n"
                          "// Staff Fields\r\n#include \"StaffFields.txt\"\r\n\r\n//  Timing"));
    // The empty list is not included in the master, yet its Empty.txt is still written, because
    // the .txt form is written even without typed fields.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/MedFields.txt"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Empty.txt"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/StaffFields.txt"));
}

} // namespace
