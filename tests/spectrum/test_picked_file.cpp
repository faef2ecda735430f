// A file the operator picks may be anything: a disk image, a file without a line
// end, a device. It is refused before it is read when larger than its format can
// be, and no line of it grows past its bound.
#include "spectrum/picked_file.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

TEST(PickedFile, ALargeFileIsRefusedBeforeItIsReadAndAFileAtTheBoundIsReadWhole)
{
    testsupport::TempDir dir;
    const std::string image = dir.file("disk.img");
    ASSERT_TRUE(testsupport::writeSparseFile(image, 1LL << 30));
    ASSERT_EQ(QFileInfo(q(image)).size(), 1LL << 30);
    QByteArray text = "left over";
    QString error;
    EXPECT_EQ(readPickedFile(q(image), kMaxParamsFileBytes, "a parameter file", &text, &error), PickedRead::TooLarge);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(error, "This is not a parameter file: the file is larger than 256 kB.");

    const std::string atBound = dir.file("bound.txt"), past = dir.file("past.txt");
    ASSERT_TRUE(testsupport::writeFile(atBound, std::string(1000, 'x')));
    ASSERT_TRUE(testsupport::writeFile(past, std::string(1001, 'x')));
    EXPECT_EQ(readPickedFile(q(atBound), 1000, "a spectrum file", &text, &error), PickedRead::Read);
    EXPECT_EQ(text.size(), 1000);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(readPickedFile(q(past), 1000, "a spectrum file", &text, &error), PickedRead::TooLarge);
    EXPECT_EQ(error, "This is not a spectrum file: the file is larger than 1 kB.");
}

TEST(PickedFile, AFileWithoutASizeIsReadNoFurtherThanItsBoundAndAMissingOneSaysWhy)
{
    // A device tells no size and never ends.
    QByteArray text;
    QString error;
    EXPECT_EQ(readPickedFile("/dev/zero", 4096, "a spectrum file", &text, &error), PickedRead::TooLarge);
    EXPECT_TRUE(text.isEmpty());

    testsupport::TempDir dir;
    EXPECT_EQ(readPickedFile(q(dir.file("absent.spc")), 4096, "a spectrum file", &text, &error), PickedRead::Unopened);
    EXPECT_FALSE(error.isEmpty());
}

TEST(PickedFile, ALineLongerThanItsBoundIsCutAndTheRestPassedOver)
{
    QByteArray bytes = "first\r\n" + QByteArray(5000, 'y') + "\nthird\nlast";
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString line;
    bool overlong = true;
    ASSERT_TRUE(readBoundedLine(in, line, 100, &overlong));
    EXPECT_EQ(line, "first");
    EXPECT_FALSE(overlong);
    ASSERT_TRUE(readBoundedLine(in, line, 100, &overlong));
    EXPECT_TRUE(overlong);
    EXPECT_LE(line.size(), 101);
    ASSERT_TRUE(readBoundedLine(in, line, 100, &overlong));
    EXPECT_EQ(line, "third");
    ASSERT_TRUE(readBoundedLine(in, line, 100, &overlong));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(overlong);
    EXPECT_FALSE(readBoundedLine(in, line, 100, &overlong));
}

} // namespace
