// What the sharing notice says for a shared text.
#include <gtest/gtest.h>

#include "game/ShareNotice.h"

TEST(ShareNoticeText, SaysWhereTheTextWentAndCutsItToOneShortLine) {
    struct Case {
        const char* text;
        bool copied;
        const char* notice;
    };
    const std::string forty(40, 'a');
    for (const Case& c : {
             Case{"Play it", true, "Copied to the clipboard: Play it"},
             Case{"Play it", false, "Shared: Play it"},
             // Only the first line, marked as cut.
             Case{"Play it?\nhttps://example.invalid/x", false, "Shared: Play it?..."},
             Case{"", true, "Copied to the clipboard: "},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShareNotice::NoticeText(c.text, c.copied), c.notice);
    }
    EXPECT_EQ(ShareNotice::NoticeText(forty, false), "Shared: " + forty);
    EXPECT_EQ(ShareNotice::NoticeText(forty + "b", false), "Shared: " + forty + "...");
    // A character of several bytes across the cut is left out whole, never split.
    const std::string accented = std::string(39, 'a') + "\xC3\xA9" + "z";
    EXPECT_EQ(ShareNotice::NoticeText(accented, false), "Shared: " + std::string(39, 'a') + "...");
}
