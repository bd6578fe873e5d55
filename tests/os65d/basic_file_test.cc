// OS-65D BASIC files: the listing LIST prints, what is refused as no BASIC,
// and the tokeniser, checked against bytes worked out by hand and by round
// trips over every keyword.
#include "os65d/basic_file.h"

#include <gtest/gtest.h>

#include "os65d_fixture.h"

using namespace os65d_fixture;

TEST(BasicListing, ListsAFileOfKnownTokens) {
    std::string listing, why;
    ASSERT_TRUE(basic_listing(basic_file(), listing, why)) << why;
    EXPECT_EQ(listing, BASIC_LISTING);
}

TEST(BasicListing, RefusesFilesThatAreNoBasicSayingWhatTheyLookLike) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* why;
    };
    std::vector<uint8_t> text(2048, 'A');
    std::vector<uint8_t> broken = basic_file();
    broken[5 + 1] = 0x70;  // the first line's link points back, to $3270
    std::vector<uint8_t> past = basic_file();
    past[3] = 0x50;  // end pointer $5092, past the 2048 bytes
    const Case cases[] = {
        {"assembler text", text,
         "its header's start pointer $4141 and end pointer $4141 are no BASIC program's; it is mostly text (100% "
         "printable): an assembler source?"},
        {"zeros", std::vector<uint8_t>(2048, 0),
         "its header's start pointer $0000 and end pointer $0000 are no BASIC program's; it is binary data (0% "
         "printable): machine code or a data file?"},
        {"link backwards", broken,
         "the line at $327F links to $3270; it is binary data (0% printable): machine code or a data file?"},
        {"end past the file", past,
         "its header's end pointer $5092 lies past the file's 2048 bytes; it is binary data (0% printable): machine "
         "code or a data file?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string listing, why;
        EXPECT_FALSE(basic_listing(c.file, listing, why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(BasicTokeniser, SavesAListingAsOs65dDoes) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(tokenise_listing(BASIC_LISTING, 2048, file, error)) << error;
    EXPECT_EQ(file, basic_file());
    // As typed: no leading space, spaces after the number skipped, CR LF.
    ASSERT_TRUE(tokenise_listing("10   PRINT\"HI\"\r\n\n20 END", 2048, file, error)) << error;
    EXPECT_EQ(file, basic_file());
}

// Each keyword alone on a line comes back as its token and lists as it was.
TEST(BasicTokeniser, EveryKeywordRoundTrips) {
    std::string listing;
    for (size_t k = 0; k < BASIC_KEYWORD_COUNT; k++) {
        listing += " " + std::to_string(k + 1) + " " + BASIC_KEYWORDS[k] + "\n";
    }
    std::vector<uint8_t> file;
    std::string error, back;
    ASSERT_TRUE(tokenise_listing(listing, 2048, file, error)) << error;
    ASSERT_TRUE(basic_listing(file, back, error)) << error;
    EXPECT_EQ(back, listing);
    // Line k's only text byte is token $80 + k: link 2, number 2, token, 0.
    for (size_t k = 0; k < BASIC_KEYWORD_COUNT; k++) {
        SCOPED_TRACE(BASIC_KEYWORDS[k]);
        EXPECT_EQ(file[BASIC_HEADER_SIZE + 1 + k * 6 + 4], FIRST_TOKEN + k);
    }
}

TEST(BasicTokeniser, TokenisesAsTheLineEditorDoes) {
    struct Case {
        const char* line;
        std::vector<uint8_t> text;  // what follows the link and line number
    };
    const Case cases[] = {
        // Strings stay as typed, keywords in them included.
        {"1 PRINT\"PRINT\"", {0x97, '"', 'P', 'R', 'I', 'N', 'T', '"'}},
        // The rest of a REM stays.
        {"1 REM GOTO 10", {0x8E, ' ', 'G', 'O', 'T', 'O', ' ', '1', '0'}},
        // DATA stays up to the next ':'.
        {"1 DATA TO,1:END", {0x83, ' ', 'T', 'O', ',', '1', ':', 0x80}},
        // '?' is PRINT; spaces stay where they were typed.
        {"1 ? A", {0x97, ' ', 'A'}},
        // The first keyword of the table that matches wins: TO in "STOP"? No:
        // STOP is found at S first. ATN inside a name is a keyword all the same.
        {"1 STOP:FATN", {0x8F, ':', 'F', 0xBA}},
        // Digits and ; never start a keyword; operators are tokens.
        {"1 A=1+2;", {'A', 0xAB, '1', 0xA3, '2', ';'}},
        // Lower case is not a keyword.
        {"1 print", {'p', 'r', 'i', 'n', 't'}},
        // An unclosed string runs to the end of the line.
        {"1 PRINT\"A:END", {0x97, '"', 'A', ':', 'E', 'N', 'D'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(tokenise_listing(c.line, 2048, file, error)) << error;
        const size_t text = BASIC_HEADER_SIZE + 1 + 4;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + text, file.begin() + text + c.text.size()), c.text);
        EXPECT_EQ(file[text + c.text.size()], 0);
    }
}

TEST(BasicTokeniser, TheLongestLineAndAProgramOfManyTracks) {
    // 255 bytes once tokenised is the most a line holds.
    const std::string longest = "1 REM" + std::string(254, 'X') + "\n";
    std::vector<uint8_t> file;
    std::string error, back;
    ASSERT_TRUE(tokenise_listing(longest, 2048, file, error)) << error;
    ASSERT_TRUE(basic_listing(file, back, error)) << error;
    EXPECT_EQ(back, " " + longest);
    EXPECT_FALSE(tokenise_listing("1 REM" + std::string(255, 'X'), 2048, file, error));
    EXPECT_EQ(error, "line 1: 256 bytes once tokenised, more than the 255 a line can hold");
    // 100 lines of 50 bytes: 5000 bytes and more, three tracks.
    std::string program;
    for (int n = 1; n <= 100; n++) program += std::to_string(n) + " REM" + std::string(45, 'Y') + "\n";
    ASSERT_TRUE(tokenise_listing(program, 2048, file, error)) << error;
    EXPECT_EQ(file.size(), 3u * 2048);
    EXPECT_EQ(file[BASIC_TRACKS_OFFSET], 3);
    // 100 lines of link, number, REM, 45 bytes, 0 = 51 bytes; end pointer one past the closing link + 2.
    const unsigned end = 0x327F + 100 * 51 + 3;
    EXPECT_EQ(file[2] | file[3] << 8, end);
}

TEST(BasicTokeniser, RefusesWhatBasicWouldNotTake) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"10 PRINT\nPRINT", "line 2: no line number"},
        {"64000 END", "line 1: its number is more than 63999"},
        {"10", "line 1: line 10 has no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(tokenise_listing(c.text, 2048, file, error));
        EXPECT_EQ(error, c.error);
    }
}
