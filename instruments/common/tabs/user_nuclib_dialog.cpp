/*
 * Converts between three layouts of a nuclide library (the packed file, the fixed form and the
 * instrument's entry) and drives the transfers behind the dialog's buttons. Upload goes from file
 * to fixed form to entry, and download takes the same road back. Both go through copyEntries,
 * which takes over only the lines an entry declares. The list rows and m_ids are filled together
 * by fillTable and must stay in step, since a button finds its library by row number. After an
 * upload or deletion the table is read again from the instrument instead of being patched here.
 */
#include "instruments/common/tabs/user_nuclib_dialog.h"

#include "analysis/nuclib.h"
#include "app/console.h"
#include "app/string_utils.h"
#include "deviceui/delayed_call.h"
#include "deviceui/device_ui.h"
#include "deviceui/window_sequence.h"
#include "spectrum/picked_file.h"
#include "spectrum/program_settings.h"
#include "ui_user_nuclib_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace tabs {

namespace {

// An item of the table and the head of an entry share one layout: name at 8, 16 bytes long, so
// both end at 24. In an entry the fixed form follows there, and 24 + 14420 gives the 14444 bytes
// of kEntrySize.
const int kNameAt = 8, kNameWidth = 16, kImageAt = 24, kItemSize = 24, kSlots = 100;
const int kRefreshAfterUpload = 700, kRefreshAfterDelete = 100;
const char kLastDir[] = "LastSaveLoadDir";

// Little-endian whatever the host, and usable at an unaligned address: bytes 2C 01 00 00 give 300.
// Each byte is widened before its shift, because p[3] << 24 on a plain int could run into the sign
// bit.
uint32_t u32At(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The inverse of u32At: 300 is stored as 2C 01 00 00.
void putU32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Latin-1 text of a zero-padded field.
QString fieldText(const unsigned char *p, int width)
{
    // A name that fills its field has no zero byte, so the width must end the scan as well.
    int n = 0;
    while (n < width && p[n]) ++n;
    return QString::fromLatin1(reinterpret_cast<const char *>(p), n);
}

// Copies `count` entries (at most 100), each its head and its lines (at most 15),
// slot by slot, from `from` to `to`.
void copyEntries(const unsigned char *from, unsigned char *to, uint32_t count)
{
    // Entries keep their slot number, and bytes past the declared lines are not written. The
    // caller therefore has to hand in a zeroed `to`.
    for (uint32_t i = 0; i < count && i < uint32_t(kSlots); ++i) {
        const unsigned char *src = from + NUCLIB_SLOT_SIZE * i;
        unsigned char *dst = to + NUCLIB_SLOT_SIZE * i;
        // Read as signed so that a nonsense count such as FFFFFFFF becomes -1 and is clamped to no
        // lines, instead of to 15.
        const int32_t lines = int32_t(u32At(src + 20));
        const int n = std::clamp(lines, 0, NUCLIB_SLOT_LINES);
        std::memcpy(dst, src, size_t(NUCLIB_ENTRY_HEAD_SIZE + 8 * n));
    }
}

QString lastDir() { return ProgramSettings().value(kLastDir, QDir::currentPath()).toString(); }

void storeDirOf(const QString &path)
{
    // Qt's file dialogs return '/' on every platform, so one separator is enough:
    // "/data/libs/a.dat" stores "/data/libs".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    ProgramSettings().setValue(kLastDir, slash < 0 ? QString() : path.left(slash));
}

} // namespace

QList<UserLibrary> parseLibraryTable(const char *table, int bytes)
{
    QList<UserLibrary> out;
    if (!table || bytes < 4) return out;
    const auto *p = reinterpret_cast<const unsigned char *>(table);
    // The count is the instrument's claim, so the bytes that arrived limit it too: with 100 bytes,
    // (100 - 4) / 24 allows 4 items even if the count says 50. In long long a count above the int
    // range stays positive and is cut like any other.
    const long long n = std::min<long long>({u32At(p), (bytes - 4) / kItemSize, UserNuclibDialog::kMaxLibraries});
    for (long long i = 0; i < n; ++i) {
        const unsigned char *item = p + 4 + kItemSize * i;
        out.append({int(u32At(item)), fieldText(item + kNameAt, kNameWidth)});
    }
    return out;
}

// The id at 0 is left zero. The id under which the library is later listed comes from the next
// reading of the table.
QByteArray entryFromFixed(const unsigned char *fixed, const QString &name)
{
    QByteArray entry(UserNuclibAdapter::kEntrySize, 0);
    auto *e = reinterpret_cast<unsigned char *>(entry.data());
    const QByteArray utf8 = name.toUtf8();
    // A name of 16 bytes or more leaves no terminating zero, which fieldText allows for when the
    // name is read back.
    std::memcpy(e + kNameAt, utf8.constData(), size_t(std::min(int(utf8.size()), kNameWidth)));
    std::memcpy(e + kImageAt, fixed, NUCLIB_HEADER_SIZE);
    copyEntries(fixed + NUCLIB_HEADER_SIZE, e + kImageAt + NUCLIB_HEADER_SIZE, u32At(fixed + 16));
    return entry;
}

bool fixedFromEntry(const unsigned char *entry, unsigned char *fixed)
{
    const uint32_t count = u32At(entry + kImageAt + 16);
    // Checked before `fixed` is touched, so the caller's buffer is unchanged on false.
    if (count > uint32_t(kSlots)) return false;
    // copyEntries skips unused lines and slots; without this they would keep whatever the buffer
    // held before.
    std::memset(fixed, 0, NUCLIB_FIXED_SIZE);
    std::memcpy(fixed, entry + kImageAt, NUCLIB_HEADER_SIZE);
    copyEntries(entry + kImageAt + NUCLIB_HEADER_SIZE, fixed + NUCLIB_HEADER_SIZE, count);
    return true;
}

UserNuclibTexts UserNuclibTexts::naming(const QString &target)
{
    // The order must follow the members of UserNuclibTexts: upload, remove, download, openCaption.
    // All four are strings, so a swap would still compile.
    return {QStringLiteral("Upload library to ") + target, QStringLiteral("Delete library from ") + target,
            QStringLiteral("Download library from ") + target,
            QStringLiteral("Choose a file to load the nuclide library to ") + target};
}

UserNuclibDialog::UserNuclibDialog(std::unique_ptr<UserNuclibAdapter> adapter, const UserNuclibTexts &texts,
                                   QWidget *parent)
    : QDialog(parent), m_form(std::make_unique<Ui_UserNuclibDialog>()), m_adapter(std::move(adapter)),
      m_texts(texts)
{
    m_form->setupUi(this);
    m_form->btn_upload->setText(texts.upload);
    m_form->btn_delete->setText(texts.remove);
    m_form->btn_download->setText(texts.download);
}

// Defined here and not in the header, because unique_ptr needs the complete Ui_UserNuclibDialog to
// delete it.
UserNuclibDialog::~UserNuclibDialog() = default;

int UserNuclibDialog::execute()
{
    setModal(true);
    // The table is read before exec() shows the window, so the dialog opens with its list filled.
    fillTable();
    return exec();
}

void UserNuclibDialog::fillTable()
{
    m_form->list->clear();
    m_ids.clear();
    std::vector<char> table(size_t(4 + kItemSize * kMaxLibraries), 0);
    int bytes = 0;
    // A failed transfer may leave part of a table in the buffer; with bytes at 0 the list stays
    // empty instead of showing it.
    if (!m_adapter->readTable(table.data(), int(table.size()), bytes)) bytes = 0;
    for (const tabs::UserLibrary &l : tabs::parseLibraryTable(table.data(), bytes)) {
        m_form->list->addItem(l.name);
        m_ids.append(l.id);
    }
    fitNames();
}

void UserNuclibDialog::fitNames()
{
    // Widens the list (and the dialog, up to its maximum) until the names fit.
    QListWidget *list = m_form->list;
    const int names = list->sizeHintForColumn(0);
    // An empty list gives no column width, and the sizes stay as they are.
    if (names <= 0) return;
    const int others = layout()->minimumSize().width() - list->minimumSizeHint().width();
    const int need = names + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    // The names' need is capped at what the dialog's maximum width leaves after its other parts,
    // but the list never goes below its own minimum. With names of 200, a frame of 1 and a scroll
    // bar of 16, need is 218.
    list->setMinimumWidth(std::max(list->minimumSizeHint().width(), std::min(need, maximumWidth() - others)));
    const int want = others + list->minimumWidth();
    // The dialog is only ever widened here, so a width the user has chosen survives a refresh.
    if (want > width()) resize(std::min(want, maximumWidth()), height());
}

int UserNuclibDialog::selectedId() const
{
    const int row = m_form->list->currentRow();
    // A list can have a current row that is not selected. Without the isSelected() test, Delete
    // could act on a row that is not highlighted.
    if (row < 0 || row >= m_ids.size() || !m_form->list->currentItem() || !m_form->list->currentItem()->isSelected())
        return -1;
    return m_ids[row];
}

void UserNuclibDialog::warn(const QString &text)
{
    QMessageBox::warning(this, QStringLiteral("Error user library"), text, QMessageBox::Ok);
}

void UserNuclibDialog::on_btn_upload_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, m_texts.openCaption, lastDir() + "/nuclib.dat", "*.*");
    if (path.isEmpty()) return;
    const QString what = QStringLiteral("User nuclide library upload");
    // The file dialog runs an event loop of its own, during which the line can go. The same
    // question is asked again after the name box.
    if (!sequenceGoesOn(m_adapter->line(), what)) return;

    QByteArray packed;
    QString why;
    readPickedHead(path, kMaxFileBytes, QStringLiteral("a nuclide library"), &packed, &why);
    std::vector<unsigned char> fixed(NUCLIB_FIXED_SIZE, 0);
    // Only a library that passes its check goes to the instrument; an entry of an
    // unknown kind is no library either.
    if (nuclib_uncompress(packed.constData(), int(packed.size()), fixed.data(), int(fixed.size())) != 0 ||
        nuclib_check_library(fixed.data(), int(fixed.size())) != 1) {
        tellPickedRefusal(this, QStringLiteral("Error user library"), QStringLiteral("Corrupted user nuclide library!"),
                          why, false);
        return;
    }
    // Remembered only once the file has passed its check; a refused file leaves the last directory
    // alone.
    storeDirOf(path);

    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("User nuclide library"),
                                               QStringLiteral("Input name for nuclide library"), QLineEdit::Normal,
                                               QStringLiteral("NoName"), &ok);
    if (!sequenceGoesOn(m_adapter->line(), what)) return;
    // Cancelling the name box and leaving the name empty end alike: with the warning, and nothing
    // sent.
    if (!ok || name.isEmpty()) {
        warn(QStringLiteral("Invalid nuclide library name!"));
        return;
    }

    const QByteArray entry = tabs::entryFromFixed(fixed.data(), name);
    // The line is asked only after a failed upload, and the log entry is written only if it goes
    // on.
    if (!m_adapter->upload(reinterpret_cast<const unsigned char *>(entry.constData())) &&
        sequenceGoesOn(m_adapter->line(), what))
        Console::log(DeviceUI::DEV_LOG,
                     QStringLiteral("User nuclide library %1 was not stored by the instrument!\n")
                         .arg(Console::escape(name)));
    callAfter(kRefreshAfterUpload, this, [this] { fillTable(); });
}

void UserNuclibDialog::on_btn_delete_clicked()
{
    const int id = selectedId();
    if (id < 0) return;
    const bool deleted = m_adapter->remove(id);
    // The active library is cleared only on a line still there.
    if (!sequenceGoesOn(m_adapter->line(), QStringLiteral("User nuclide library deletion"))) return;
    // Scheduled before the result is looked at, so the list is read again after a refused deletion
    // too.
    callAfter(kRefreshAfterDelete, this, [this] { fillTable(); });
    if (!deleted) {
        // The library is still there, and so stays the instrument's choice.
        Console::log(DeviceUI::DEV_LOG, QStringLiteral("User nuclide library %1 was not deleted!\n").arg(id));
        return;
    }
    QByteArray params;
    const int at = m_adapter->activeLibraryOffset();
    // The id takes four bytes, so all of them must lie within the record: an offset of 10 needs at
    // least 14 bytes.
    if (!m_adapter->readParams(params) || at < 0 || at + 4 > params.size()) return;
    auto *word = reinterpret_cast<unsigned char *>(params.data()) + at;
    // Another library is the active one, so the parameters are not written at all.
    if (u32At(word) != uint32_t(id)) return;
    // Only this word changes; the rest of the record goes back as it was just read.
    putU32(word, 0);
    if (!m_adapter->writeParams(params))
        Console::log(DeviceUI::DEV_LOG,
                     QStringLiteral("The deleted user nuclide library could not be cleared from the parameters!\n"));
}

void UserNuclibDialog::on_btn_download_clicked()
{
    const int id = selectedId();
    if (id < 0) return;
    std::vector<unsigned char> entry(size_t(UserNuclibAdapter::kEntrySize), 0);
    if (!m_adapter->readLibrary(id, entry.data())) {
        if (sequenceGoesOn(m_adapter->line(), QStringLiteral("User nuclide library download")))
            warn(QStringLiteral("Could not download the user nuclide library!"));
        return;
    }
    std::vector<unsigned char> fixed(NUCLIB_FIXED_SIZE, 0);
    // The same limit as for reading a file, so a downloaded library is never too long to be
    // uploaded again.
    std::vector<char> packed(size_t(kMaxFileBytes), 0);
    int length = 0;
    // Unpacking and packing come before the file dialog, so a library that cannot be packed never
    // gets as far as asking for a path.
    if (!tabs::fixedFromEntry(entry.data(), fixed.data()) ||
        nuclib_compress(fixed.data(), int(fixed.size()), packed.data(), int(packed.size()), &length) != 0 ||
        length <= 0) {
        warn(QStringLiteral("Corrupted user nuclide library!"));
        return;
    }

    QString name = safeFileNamePart(fieldText(entry.data() + kNameAt, kNameWidth));
    if (name.isEmpty()) name = QStringLiteral("nuclib");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Choose a file to save the nuclide library"),
                                                      lastDir() + "/" + name + ".dat", "*.*");
    if (path.isEmpty()) return;
    storeDirOf(path);
    QSaveFile out(path);
    // QSaveFile replaces the target only in commit(). After a failed open, a short write or a
    // failed commit, a file already at that path keeps its content.
    if (!out.open(QIODevice::WriteOnly) || out.write(packed.data(), length) != length || !out.commit())
        warn(QStringLiteral("The nuclide library could not be written to %1.\n%2")
                 .arg(QDir::toNativeSeparators(path), out.errorString()));
}

void UserNuclibDialog::on_btn_close_clicked() { close(); }

} // namespace tabs
