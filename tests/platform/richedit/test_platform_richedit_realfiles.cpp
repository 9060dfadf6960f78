// RTF as other programs write it: enscript's RTF of a Latin-1 text of our own, plain
// and with C syntax colouring, reads as that text; documents of our own written by
// RTF::Writer (Perl) and troff2rtf read as unrtf reads them.
#include <gtest/gtest.h>

#include <QString>
#include <regex>
#include <string>
#include <vector>

#include "tests/platform/richedit/fakehost.h"
// After the COM names, which the C library's lock flags would shadow.
#include "tests/platform/picture/imagemagick.h"

namespace test_platform_richedit_realfiles {

std::string OurText(const std::vector<unsigned char>& rtf)
{
    FakeHost host;
    Services s(&host);
    s.Stream(std::string(rtf.begin(), rtf.end()), SF_RTF);
    return s.Text();
}

// Words only: every run of white space (paragraph and line ends, tabs, no-break spaces)
// becomes one space.
std::string Words(const std::string& utf8)
{
    QString t = QString::fromStdString(utf8);
    t.replace(QChar(0x00A0), QChar(' ')).replace(QChar(0x2028), QChar(' '));
    return t.simplified().toStdString();
}

// unrtf's plain text of a document: its comment lines and the title before the body
// marker dropped, characters past ASCII (written as "&#N;" by the references below)
// decoded.
std::string UnrtfText(const imtest::TempDir& dir, const std::string& rtf)
{
    const std::string out = dir.File("unrtf.txt");
    const std::vector<std::string> args{"--nopict", "-P", dir.Path() + ":/usr/share/unrtf", "-t", "utext", rtf};
    if (!imtest::Run("/usr/bin/unrtf", args, out)) return "(unrtf failed)";
    const std::vector<unsigned char> bytes = imtest::ReadFile(out);
    std::string text(bytes.begin(), bytes.end());
    const size_t body = text.find("-----------------\n");
    if (body != std::string::npos) text.erase(0, body + 18);
    text = std::regex_replace(text, std::regex("(^|\n)###[^\n]*"), "$1");
    QString decoded;
    const std::regex entity("&#([0-9]+);");
    size_t at = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), entity), end; it != end; ++it) {
        decoded += QString::fromStdString(text.substr(at, static_cast<size_t>(it->position()) - at));
        const char32_t code = static_cast<char32_t>(std::stoul((*it)[1]));
        decoded += QString::fromUcs4(&code, 1);
        at = static_cast<size_t>(it->position() + it->length());
    }
    decoded += QString::fromStdString(text.substr(at));
    return Words(decoded.toStdString());
}

// Added to unrtf's text personality: characters past ASCII and the typographic marks
// written as numeric references.
const char* const kUnrtfReferences =
    "unisymbol_print\n\t&#%;\n"
    "chars.right_quote\n\t&#8217;\nchars.left_quote\n\t&#8216;\n"
    "chars.right_dbl_quote\n\t&#8221;\nchars.left_dbl_quote\n\t&#8220;\n"
    "chars.endash\n\t&#8211;\nchars.emdash\n\t&#8212;\nchars.bullet\n\t&#8226;\n"
    "chars.nonbreaking_space\n\t&#160;\n";

void Write(const std::string& path, const std::string& text)
{
    imtest::WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

TEST(RealRtf, EnscriptsDocumentsReadAsTheirText)
{
    const char* const enscript = "/usr/bin/enscript";
    if (access(enscript, X_OK) != 0) GTEST_SKIP() << "enscript is not installed (package enscript)";
    imtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // Latin-1 bytes, braces and C that the colouring takes apart.
    const std::string latin1 = "int caf\xE9 = 1; /* na\xEFve \xA9 {x} */\nchar* s = \"\xFC\";\n";
    const std::string utf8 = u8"int café = 1; /* naïve © {x} */\vchar* s = \"ü\";\v";
    Write(dir.File("in.c"), latin1);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--highlight=c", "--color"}}) {
        std::vector<std::string> args{"-q", "--language=rtf", "-X", "latin1", "-o", dir.File("out.rtf")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir.File("in.c"));
        ASSERT_TRUE(imtest::Run(enscript, args));
        EXPECT_EQ(OurText(imtest::ReadFile(dir.File("out.rtf"))), utf8) << options.size();
    }
}

TEST(RealRtf, OtherWritersDocumentsReadAsUnrtfReadsThem)
{
    if (access("/usr/bin/unrtf", X_OK) != 0) GTEST_SKIP() << "unrtf is not installed (package unrtf)";
    imtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    std::vector<unsigned char> personality = imtest::ReadFile("/usr/share/unrtf/text.conf");
    ASSERT_FALSE(personality.empty());
    personality.insert(personality.end(), kUnrtfReferences, kUnrtfReferences + std::strlen(kUnrtfReferences));
    imtest::WriteFile(dir.File("utext.conf"), personality);
    std::vector<std::string> documents;

    // RTF::Writer: Latin-1 as hex escapes, Greek and Chinese as Unicode escapes, escaped
    // braces and backslash, bold and colour, a line break and tab, a header, a table.
    const std::string perl = "/usr/bin/perl";
    if (imtest::Run(perl.c_str(), {"-MRTF::Writer", "-e", "1"})) {
        Write(dir.File("w.pl"), u8R"(use strict; use utf8; use RTF::Writer;
my $rtf = RTF::Writer->new_to_file($ARGV[0]);
$rtf->prolog('title' => "标题", 'fonts' => ['Times New Roman', 'Courier New'], 'colors' => [undef, [255, 0, 0]]);
$rtf->number_pages;
$rtf->paragraph(\'\b', "Caf\x{e9} {braces} back\\slash ", \'\cf1', "red \x{3b1}\x{3b2} 中文名字");
$rtf->paragraph("Second\nline\ttab \x{2014} end");
my $row = RTF::Writer::TableRowDecl->new('widths' => [1500, 1500]);
$rtf->row($row, "cell a", "cell b");
$rtf->row($row, "cell \x{20ac}", "das \x{fc}ber");
$rtf->close;
)");
        ASSERT_TRUE(imtest::Run(perl.c_str(), {dir.File("w.pl"), dir.File("writer.rtf")}));
        documents.push_back(dir.File("writer.rtf"));
    }
    // troff2rtf: the Macintosh code page, letters in a Symbol font, escaped braces.
    const char* const troff2rtf = "/usr/bin/troff2rtf";
    if (access(troff2rtf, X_OK) == 0) {
        Write(dir.File("t.tr"),
              "Caf\\('e na\\(:ive \\(co and \\(em dash \\(de\n.br\n\\fBbold\\fP {braces} back\\eslash \\(*a\\(*b\n"
              ".sp\nSecond paragraph with \\(bu bullet.\n");
        ASSERT_TRUE(imtest::Run(troff2rtf, {dir.File("t.tr")}, dir.File("troff.rtf")));
        documents.push_back(dir.File("troff.rtf"));
    }
    if (documents.empty()) GTEST_SKIP() << "no RTF writer is installed (packages librtf-writer-perl, troffcvt)";
    for (const std::string& rtf : documents) {
        const std::string ours = Words(OurText(imtest::ReadFile(rtf)));
        EXPECT_GT(ours.size(), 40u) << rtf;
        EXPECT_EQ(ours, UnrtfText(dir, rtf)) << rtf;
    }
}

}  // namespace test_platform_richedit_realfiles
