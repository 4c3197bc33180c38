/*
 * Checks how a list of packages is read from INI text and how a package's signature is verified.
 * The parser gets raw bytes and a fallback date; it returns no value for text it refuses and an
 * empty list for text that merely offers nothing, and the tests keep these two apart. The
 * signature test signs one package once and then changes one input of the verification at a time.
 */
#include "update/logic/Descriptor.h"
#include "update/logic/PackageSignature.h"
#include "tests/support/UpdateFixtures.h"
#include "update/logic/UnixMode.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace orvalo;
using namespace orvalo::update;

TEST(UpdateDescriptor, OnlyKnownPackagesWithWebAddressesAndDatesAreOfferedInFileOrder)
{
    // Mixes line endings, spaces around names and values, quotes and key case, all of which must
    // be accepted in the good sections. Section b stands before a, so the expected order shows
    // that the list follows the file and not the alphabet.
    const QByteArray ini =
        "; the maker's list\r\n"
        "[b]\r\nName=Update.zip\r\nDate=2024-06-01\r\nSize=300 KB\r\nURL=http://example.org/u/Update.zip\r\n"
        "[a]\r\nname = Account.zip \r\nDATE=2024-05-02\r\nurl=\"https://example.org/a/Account.zip\"\r\n"
        "[slip]\nName=../x\nDate=2024-06-01\nURL=http://example.org/x\n"
        "[other]\nName=Evil.zip\nDate=2024-06-01\nURL=http://example.org/e\n"
        "[ftp]\nName=InDate.zip\nDate=2024-06-01\nURL=ftp://example.org/InDate.zip\n"
        "[file]\nName=InDate.zip\nDate=2024-06-01\nURL=file:///etc/passwd\n"
        "[nohost]\nName=InDate.zip\nDate=2024-06-01\nURL=http:///InDate.zip\n"
        "[baddate]\nName=InDate.zip\nDate=2024-13-01\nURL=http://example.org/InDate.zip\n"
        "[words]\nName=InDate.zip\nDate=tomorrow\nURL=http://example.org/InDate.zip\n"
        "[nodate]\nName=AccountUp.zip\nURL=http://example.org/AccountUp.zip\n"
        "[again]\nName=Account.zip\nDate=2030-01-01\nURL=http://example.org/other/Account.zip\n"
        "[b]\nURL=http://example.org/late/Update.zip\n"; // a repeated section: its first URL counts

    // The second argument is the date for a package that gives none: AccountUp.zip gets
    // 2024-07-15. A date that is given but cannot be read, as 2024-13-01 or tomorrow, drops the
    // package instead.
    const auto offered = parseDescriptor(ini, "2024-07-15");
    ASSERT_TRUE(offered);
    // Account.zip is named twice, and the first entry stays although the later one has the newer
    // date 2030-01-01.
    const QList<OfferedPackage> expected{
        {"Update.zip", "300 KB", "2024-06-01", "http://example.org/u/Update.zip"},
        {"Account.zip", "", "2024-05-02", "https://example.org/a/Account.zip"},
        {"AccountUp.zip", "", "2024-07-15", "http://example.org/AccountUp.zip"},
    };
    EXPECT_EQ(*offered, expected);
}

TEST(UpdateDescriptor, TextThatIsNoDescriptorIsRefusedAndEmptyOneOffersNothing)
{
    // The length is given because a C string would end at the zero byte: 4 bytes for the section
    // line, 5 for the key, 11 for the name and the zero itself make 21.
    EXPECT_FALSE(parseDescriptor(QByteArray("[a]\nName=Account.zip\0\n", 21), "2024-01-01"));
    // The bytes ff and fe do not occur in UTF-8, so this cannot be decoded as text.
    EXPECT_FALSE(parseDescriptor("[a]\nName=\xff\xfe\n", "2024-01-01"));
    // A page without any section is readable text, so the result is a list with nothing in it and
    // not a refusal.
    const auto empty = parseDescriptor("<html>Not Found</html>", "2024-01-01");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    // This is the section name under which update.ini keeps the package's date, with the dot
    // turned into an underscore.
    EXPECT_EQ(recordSection("Account.zip"), "Account_zip");

    // Sixty-four sections are read (a section named again, in any case, is the same one); one more
    // is not a list of packages.
    QByteArray sections = "[s0]\nName=Account.zip\nDate=2024-01-01\nURL=http://example.org/Account.zip\n";
    // Each round adds two headers that differ in case only and count as one section: s0 and 63
    // more make 64, from 127 headers.
    for (int i = 1; i < 64; ++i)
        sections += "[s" + QByteArray::number(i) + "]\n[S" + QByteArray::number(i) + "]\n";
    const auto most = parseDescriptor(sections, "2024-01-01");
    ASSERT_TRUE(most);
    EXPECT_EQ(most->size(), 1);
    EXPECT_FALSE(parseDescriptor(sections + "[one more]\n", "2024-01-01"));
}

TEST(PackageSignature, CoversTheNameTheDateAndEveryByteUnderTheMakersKey)
{
    const auto keys = PackageSignature::generateKeyPair();
    const auto other = PackageSignature::generateKeyPair();
    const QByteArray package = test::makeZip({{"Account", "new account", update::UnixMode::File | 0755}});
    const QByteArray signature = test::signBytes(keys.secretKey, "Account.zip", "2024-05-01", package);
    ASSERT_EQ(signature.size(), PackageSignature::SignatureBytes);

    QByteArray tampered = package;
    // Flips one bit in the middle and keeps the length, so the content alone can give the change
    // away.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
    struct Case
    {
        const char *what;
        QByteArray key, bytes, signature;
        QString name, date;
        bool ok;
    };
    // The first row is the one that verifies; each later row changes a single argument, so its
    // refusal shows that this argument counts.
    const Case cases[] = {
        {"as signed", keys.publicKey, package, signature, "Account.zip", "2024-05-01", true},
        {"one bit changed", keys.publicKey, tampered, signature, "Account.zip", "2024-05-01", false},
        {"a byte more", keys.publicKey, package + 'x', signature, "Account.zip", "2024-05-01", false},
        {"another name", keys.publicKey, package, signature, "InDate.zip", "2024-05-01", false},
        {"a newer date", keys.publicKey, package, signature, "Account.zip", "2024-05-02", false},
        {"another key", other.publicKey, package, signature, "Account.zip", "2024-05-01", false},
        {"signed by another", keys.publicKey, package,
         test::signBytes(other.secretKey, "Account.zip", "2024-05-01", package), "Account.zip", "2024-05-01", false},
        {"short signature", keys.publicKey, package, signature.left(63), "Account.zip", "2024-05-01", false},
        {"no signature", keys.publicKey, package, QByteArray(), "Account.zip", "2024-05-01", false},
        {"no key", QByteArray(), package, signature, "Account.zip", "2024-05-01", false},
    };
    for (const Case &c : cases) {
        // verify() reads the package from a device, so each case gets a new buffer that stands at
        // its start.
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(PackageSignature::verify(c.key, c.name, c.date, in, c.signature), c.ok) << c.what;
    }
    EXPECT_EQ(PackageSignature::decodeKey(keys.publicKey.toBase64(), 32), keys.publicKey);
    // decodeKey() answers with an empty array both for text that is not base64 and, on the next
    // line, for a key whose length is not the one asked for.
    EXPECT_TRUE(PackageSignature::decodeKey("not base64 at all!", 32).isEmpty());
    EXPECT_TRUE(PackageSignature::decodeKey(keys.secretKey.toBase64(), 32).isEmpty());
}
