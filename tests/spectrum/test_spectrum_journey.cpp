// A first session with the spectrum tab, through its own buttons and dialogs
// only: open a .spc file, search its peaks, identify its nuclides, read the
// result table, save the spectrum back and get the same file.

#include "spectrum/nuc_anal_dialog.h"
#include "spectrum/spec_graph.h"
#include "spectrum/spectrum_panel.h"
#include "spectrum/specpan.h"
#include "tests/spectrum/qstring_print.h"
#include "tests/spectrum/tab_test_util.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace graphtest;
using namespace tabtest;

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

QPushButton *toolButton(SpectrumPanel &tab, const QString &tip)
{
    auto *panel = qobject_cast<SpecPan *>(tab.spectGraph()->parentWidget());
    if (!panel) return nullptr;
    for (QPushButton *b : panel->findChildren<QPushButton *>())
        if (b->toolTip() == tip && b->isVisibleTo(panel)) return b;
    return nullptr;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Journey, OpenSearchIdentifyAndSaveBack)
{
    testsupport::clearSettings();
    testsupport::TempDir dir;
    const QString original = q(dir.file("sample.spc"));
    const QString saved = q(dir.file("saved.spc"));
    // Caesium and cobalt lines over a falling background, as a file of the
    // form the instruments' exports have.
    auto measured = spectrumOf(linesAt({{662, 40000}, {1173, 30000}, {1332, 27000}}, 5), QString());
    ASSERT_TRUE(writeSpc(original, measured));

    ConsoleCapture console;
    SpectrumPanel tab(-1, nullptr);
    tab.resize(1200, 700);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));

    // Open: the load button, the file dialog, then the slot question (slot 1).
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(original);
        answerSlotQuestion(0);
        static_cast<QDialog *>(d)->accept();
    });
    QPushButton *load = toolButton(tab, QStringLiteral("Load spectrum from file"));
    ASSERT_TRUE(load);
    load->click();
    ASSERT_EQ(tab.selectedSlot(), 0);
    EXPECT_EQ(tab.slotModel()->item(0)->text(), "1 sample.spc");
    EXPECT_EQ(tab.slotModel()->item(0)->checkState(), Qt::Checked);

    // Peak search: the peaks are listed and marked at the lines' channels.
    tab.findChild<QPushButton *>("peak_search_btn")->click();
    ASSERT_GE(tab.peakCount(), 3);
    const graph_peaks &marked = tab.spectGraph()->peaks();
    ASSERT_EQ(marked.count, tab.peakCount());
    for (double energy : {662.0, 1173.0, 1332.0}) {
        bool found = false;
        for (int i = 0; i < marked.count; ++i)
            if (std::fabs(marked.peak[i].position * 3 - energy) < 12) found = true;
        EXPECT_TRUE(found) << energy;
    }
    EXPECT_TRUE(console.contains("Peak analysis results:"));

    // Nuclide analysis: the result table names both nuclides.
    auto rows = std::make_shared<QStringList>();
    testsupport::whenModal<NuclideAnalDialog>([rows](NuclideAnalDialog *d) {
        QStandardItemModel *m = d->model();
        for (int r = 0; r < m->rowCount(); ++r) *rows << m->item(r, 0)->text() + "|" + m->item(r, 6)->text();
        d->accept();
    });
    tab.findChild<QPushButton *>("nuclide_anal_btn")->click();
    bool cs = false, co = false;
    for (const QString &row : *rows) {
        if (row.startsWith("Cs-137|")) cs = true;
        if (row.startsWith("Co-60|")) co = row.count(" ; ") == 1;
    }
    EXPECT_TRUE(cs) << rows->join('\n').toStdString();
    EXPECT_TRUE(co) << rows->join('\n').toStdString();

    // Save: the save button with the spectrum filter writes the file back as it was.
    testsupport::whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectNameFilter(QStringLiteral("Spectrum files (*.spc)"));
        d->selectFile(saved);
        static_cast<QDialog *>(d)->accept();
    });
    QPushButton *save = toolButton(tab, QStringLiteral("Save spectrum to file"));
    ASSERT_TRUE(save);
    save->click();
    const QByteArray before = contents(original);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(contents(saved), before);
}

} // namespace
