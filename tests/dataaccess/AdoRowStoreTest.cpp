// Unit tests of the row store's direct text view.
#include "AdoRowStore.h"
#include "AdoTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// One row of every kind of cell: the view must give exactly the text a full
// read gives, nothing for NULL, and refuse every other cell, so that such
// cells keep going through the reader that reports them.
TEST(AdoRowStore, TextViewGivesTheStoredTextOrNullAndRefusesEveryOtherCell) {
    AdoRowStore store;
    std::vector<AdoColumn> columns(8);
    for (AdoColumn& column : columns)
        column.vt = VT_BSTR;
    columns[4].vt = VT_I4;
    columns[5].vt = VT_DATE;
    store.SetColumns(columns);
    // A first row whose text must not leak into the second one's views.
    store.AppendNullRow();
    store.PutText(0, "first row");
    store.AppendNullRow();
    store.PutText(0, "Zoë  Ünal");
    store.PutText(1, "");
    store.PutWideText(2, u"wide \u20ac", 6);
    // Column 3 stays NULL.
    store.PutInteger(4, VT_I4, 42);
    store.PutZeroDate(5);
    store.PutUnreadable(6, adFieldDataOverflow);
    store.PutBytes(7, "\x01\x02", 2);

    const struct {
        std::size_t column;
        bool text;
    } cases[] = {{0, true},  {1, true}, {2, true},  {3, true},
                 {4, false}, {5, true}, {6, false}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        std::u16string_view view = u"untouched";
        ASSERT_EQ(store.TextAt(1, c.column, view), c.text);
        if (!c.text) {
            EXPECT_EQ(view, u"untouched");
            continue;
        }
        AdoVariant value;
        store.ReadValue(1, c.column, value);
        if (value.vt == VT_NULL) {
            EXPECT_TRUE(view.empty());
            continue;
        }
        ASSERT_EQ(value.vt, VT_BSTR);
        EXPECT_EQ(view, std::u16string_view(value.bstrVal));
    }
    std::u16string_view view;
    ASSERT_TRUE(store.TextAt(1, 0, view));
    EXPECT_EQ(view, u"Zo\u00eb  \u00dcnal");
    ASSERT_TRUE(store.TextAt(0, 0, view));
    EXPECT_EQ(view, u"first row");
}

} // namespace
