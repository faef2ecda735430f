// The HZ-8 tab's "Parameters" and "User nuclide library" buttons end to end: the
// pages open on the tab's protocols and user mode, read, edit and write back.

#include "app/permissions.h"
#include "app/session_settings.h"
#include "analysis/nuclib.h"
#include "deviceui/params_dialog.h"
#include "deviceui/params_tree.h"
#include "instruments/hz8/user_nuclib_widget.h"
#include "tests/instruments/hz8_fixture.h"
#include "tests/instruments/hz8_pages_fixture.h"
#include "tests/support/temp_dir.h"

#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

using orvsim::Bytes;
using testsupport::ModalDriver;
using hz8pages::paramsRecord;

// Parameterised by user mode for the TEST_P below. The TEST_F tests use the same class but name
// their mode themselves, since GetParam() is only valid in a parameterised test.
class Hz8TabPages : public hz8test::Hz8Test, public ::testing::WithParamInterface<Permissions::Mode> {
protected:
    void TearDown() override
    {
        // The mode lives in the shared session settings, not in the fixture, so it is removed here
        // or it would carry over into later tests.
        SessionSettings::remove(Permissions::SESSION_KEY);
        hz8test::Hz8Test::TearDown();
    }
    bool openIn(Permissions::Mode mode, const Bytes &params)
    {
        // The mode is set before the tab opens, and the record is replaced after installHz8() so
        // that the test's bytes are the ones that stand.
        SessionSettings::setValue(Permissions::SESSION_KEY, int(mode));
        return open([&](orvsim::Instrument &in) {
            orvsim::installHz8(in);
            orvsim::handheldState(in).records[8201] = params;
        });
    }
    static QWidget *editorOf(ParamsDialog *d, const QString &label)
    {
        // The search is recursive because a parameter may sit below a group; its editor is the
        // widget in column 1. A label that the page does not show gives nullptr, which the first
        // test uses to tell whether a row is offered.
        QList<QTreeWidgetItem *> found = d->tree()->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : d->tree()->itemWidget(found.first(), 1);
    }
    static void accept(QDialog *d)
    {
        click(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
    }
};

TEST_P(Hz8TabPages, UntouchedParametersWriteBackTheBytesRead)
{
    const Bytes params = paramsRecord(21);
    ASSERT_TRUE(openIn(GetParam(), params));
    const size_t from = mark();
    bool master = false;
    ModalDriver a;
    // The click on "Parameters" runs the modal page, so the handler that drives it must be in
    // place before.
    a.handlers = {[&](QDialog *d) {
        auto *page = qobject_cast<ParamsDialog *>(d);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->name(), "HZ-8 params");
        master = editorOf(page, "Serial number") != nullptr;
        accept(d);
    }};
    click(command("Parameters"));
    EXPECT_EQ(master, GetParam() >= Permissions::MASTER);
    const auto writes = requestsSince(from, 8202);
    ASSERT_EQ(writes.size(), 1u);
    // This holds in both modes: a USER page does not show the serial number, yet the whole record
    // must still go back as read.
    EXPECT_EQ(writes[0].payload, params);
    for (int code : {8104, 8003, 8435, 8437}) EXPECT_TRUE(requestsSince(from, code).empty()) << code;
    EXPECT_TRUE(a.boxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, Hz8TabPages, ::testing::Values(Permissions::USER, Permissions::MASTER));

TEST_F(Hz8TabPages, BrandingSetOnThePageRenamesTheTab)
{
    Bytes params = paramsRecord(4);
    orvsim::putU32(params, orvsim::p12::kModel, 0x102);  // BGO S 2x2
    ASSERT_TRUE(openIn(Permissions::MASTER, params));
    ASSERT_EQ(tab->devClass(), "HZ-8");
    ModalDriver a;
    a.handlers = {[&](QDialog *d) {
        auto *page = qobject_cast<ParamsDialog *>(d);
        ASSERT_NE(page, nullptr);
        ParamsTree::setItemData(editorOf(page, "NVI logo"), 1);
        accept(d);
    }};
    click(command("Parameters"));
    const auto writes = requestsSince(0, 8202);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(orvsim::getU32(writes[0].payload, orvsim::p12::kBranding), 1u);
    // Branding 1 with this detector gives BW-74. The new name need not be there as soon as the
    // page closes, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tab->devClass() == "BW-74"; }, 3000));
}

TEST_F(Hz8TabPages, LibraryUploadedAndDownloadedThroughTheTab)
{
    ASSERT_TRUE(openIn(Permissions::USER, paramsRecord(6)));
    testsupport::TempDir dir;
    QSettings().setValue("LastSaveLoadDir", QString::fromStdString(dir.path()));
    std::vector<char> packed(64000);
    int length = 0;
    ASSERT_EQ(nuclib_compress(&def_nuclide_lib_u, NUCLIB_FIXED_SIZE, packed.data(), int(packed.size()), &length), 0);
    const QByteArray file(packed.data(), length);
    const QString in = QString::fromStdString(dir.file("in.dat")), out = QString::fromStdString(dir.file("out.dat"));
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QStringList listed;
    ModalDriver a;
    a.handlers = {[&](QDialog *d) {
        ASSERT_NE(qobject_cast<UserNuclibWidget *>(d), nullptr);
        auto *list = d->findChild<QListWidget *>("list");
        {
            // Upload opens its own file and name dialogs on top of this one. The inner driver
            // answers them and goes out of scope before the download needs other answers.
            ModalDriver inner;
            inner.files = {in};
            inner.inputs = {QString("Survey set")};
            click(d->findChild<QPushButton *>("btn_upload"));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 3000));
        // The texts are copied while the dialog is open, because the check comes after it has
        // closed.
        for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
        list->setCurrentRow(0);
        {
            ModalDriver inner;
            inner.files = {out};
            click(d->findChild<QPushButton *>("btn_download"));
        }
        click(d->findChild<QPushButton *>("btn_close"));
    }};
    click(command("User nuclide library"));
    EXPECT_EQ(listed, QStringList{"Survey set"});
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The library is unpacked for the instrument and packed again on download, so equal bytes
    // prove both directions.
    EXPECT_EQ(f.readAll(), file);
}

} // namespace
