// The core-profile plot and its PDF, read back with pdfinfo.

#include "spectrum/four_graph.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/support/temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <qcustomplot.h>

namespace {

// An empty result covers a tool that can't start, runs past 30 seconds or exits non-zero, so
// callers need one isEmpty() check. On a machine without pdfinfo the PDF test fails.
QString pdfinfo(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The colon in the prefix ends the name, so "Page" doesn't match a "Pages: 1" line. The rest of
// the line is returned without its padding, and a name that isn't there gives a null string.
QString field(const QString &info, const QString &name)
{
    for (const QString &line : info.split('\n'))
        if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed();
    return QString();
}

TEST(FourGraph, FiveColumnsWithTheirLabels)
{
    FourGraph g;
    EXPECT_EQ(g.objectName(), "FourGraph");
    EXPECT_EQ(g.plot()->objectName(), "graph");
    EXPECT_EQ(g.plot()->graphCount(), 5);
    EXPECT_EQ(g.axisRect(0)->axis(QCPAxis::atLeft)->label(), "Component K");
    EXPECT_EQ(g.axisRect(3)->axis(QCPAxis::atLeft)->label(), "cps (counts per second)");
    EXPECT_EQ(g.graph(4)->pen().color(), QColor(255, 0, 255));
    EXPECT_DOUBLE_EQ(g.graph(1)->pen().widthF(), 1.5);
    // Depth is the key and the key axis is the left one, so the curves run down the page.
    EXPECT_EQ(g.graph(2)->keyAxis(), g.axisRect(2)->axis(QCPAxis::atLeft));
    EXPECT_EQ(g.graph(5), nullptr);
}

TEST(FourGraph, DataTurnsOnlyItsColumnsDepthDownwards)
{
    FourGraph g;
    g.setData(0, {0, 1, 2, 3}, {1.5, 2.5, 2.0, 3.0});
    EXPECT_TRUE(g.axisRect(0)->axis(QCPAxis::atLeft)->rangeReversed());
    EXPECT_FALSE(g.axisRect(1)->axis(QCPAxis::atLeft)->rangeReversed());
    EXPECT_EQ(g.graph(0)->data()->size(), 4);
    EXPECT_DOUBLE_EQ(g.axisRect(0)->axis(QCPAxis::atLeft)->range().upper, 3.0);
    // Column 5 is one past the last, so the call must be dropped without disturbing column 0.
    g.setData(5, {1}, {1});
    EXPECT_EQ(g.graph(0)->data()->size(), 4);
    g.clearData();
    EXPECT_EQ(g.graph(0)->data()->size(), 0);
}

TEST(FourGraph, InformationUnderEachColumn)
{
    FourGraph g;
    // The arguments don't follow the column order: the fourth appears under column 2 and the third
    // under column 3.
    g.setInformation("Acme", "W-7", "C12", "J. Doe", "2024-05-01");
    EXPECT_EQ(g.axisRect(0)->axis(QCPAxis::atBottom)->label(), "Company name: Acme");
    EXPECT_EQ(g.axisRect(2)->axis(QCPAxis::atBottom)->label(), "Engineer name: J. Doe");
    EXPECT_EQ(g.axisRect(3)->axis(QCPAxis::atBottom)->label(), "Core number: C12");
    g.clearInformation();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.axisRect(i)->axis(QCPAxis::atBottom)->label(), QString());
}

TEST(FourGraph, SavesAPdfThatAReaderOpens)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("core.pdf"));
    FourGraph g;
    g.resize(900, 600);
    for (int c = 0; c < 5; ++c) {
        QVector<double> depth, value;
        for (int i = 0; i <= 40; ++i) {
            depth << i * 0.25;
            // The factor gives each column its own range: about 0 to 2 in column 0, 0 to 10 in
            // column 4.
            value << (c + 1) * (1 + std::sin(i / 5.0));
        }
        g.setData(c, depth, value);
    }
    g.setInformation("Acme", "W-7", "C12", "J. Doe", "2024-05-01");
    ASSERT_TRUE(g.saveToPdf(path, "Core C12"));
    const QString info = pdfinfo(path);
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo could not read the file";
    EXPECT_EQ(field(info, "Pages"), "1");
    EXPECT_EQ(field(info, "Title"), "Core C12");
    EXPECT_EQ(field(info, "Creator"), "Maltrove");
    // The page has this size although the widget is 900 by 600. A prefix is compared because
    // pdfinfo adds the unit after the numbers.
    EXPECT_TRUE(field(info, "Page size").startsWith("1450 x 1050")) << info.toStdString();

    EXPECT_FALSE(g.saveToPdf(QString::fromStdString(dir.file("no/such/dir/core.pdf")), "x"));
}

} // namespace
