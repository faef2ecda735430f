/*
 * Settles the files of a run once it has ended and words what became of them. add, write and
 * remove each end in hold, which keeps one entry per path in files_, with index_ giving its
 * position there. settle(ended) then walks files_ in that order: each entry is moved to its
 * target, kept back or reported, and the counts and lines go into a Settled. endSummary shortens
 * those counts to a few lines, and showEndBox shows them in a box that BoxFit keeps within the
 * screen. Both settle and discard empty the three containers, so the destructor finds nothing more
 * to remove after either.
 */
#include "instruments/common/storeddata/settling.h"

#include "app/window_placement.h"
#include "instruments/common/exports/files.h"
#include "spectrum/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <cerrno>
#include <cstring>

namespace storeddata {

namespace {

// These texts are looked up in the StoredDataFrame context, while cannotWrite names StoredData
// itself; a text moved from one to the other is looked up under another context.
QString tr(const char *text) { return QCoreApplication::translate("StoredDataFrame", text); }

QString cannotWrite(const QString &path, const QString &why)
{
    // Both values go in by one arg call, so a path that itself contains "%2" is not filled with
    // the reason.
    return QCoreApplication::translate("StoredData", "Could not write the file %1: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

QString keptText(const QString &path)
{
    return tr("%1 was not written, and an earlier one of its name is kept.").arg(QDir::toNativeSeparators(path));
}

} // namespace

// An existing target is tested before `write` is called, so a kept file costs no attempt at
// writing. An empty `write` counts as one that succeeded.
QString settleEnded(const QString &path, int held, const QString &what, const std::function<QString()> &write,
                    bool *failed)
{
    if (failed) *failed = false;
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo::exists(path)) return keptText(path);
    const QString error = write ? write() : QString();
    if (!error.isEmpty()) {
        if (failed) *failed = true;
        return error;
    }
    return tr("%1 holds the %2 %3 that arrived.").arg(shown).arg(held).arg(what);
}

QString settleEnded(exports::ExportFile &file, int held, const QString &what, bool *failed)
{
    // The commit sits in the callback, so it runs only where no file has the target's name; its
    // error then becomes the returned line.
    const QString text = settleEnded(
        file.path(), held, what, [&file] { return file.commit() ? QString() : file.error(); }, failed);
    // Kept: what was written goes.
    file.discard();
    return text;
}

RunFiles::RunFiles() = default;

RunFiles::~RunFiles() { discard(); }

void RunFiles::hold(File f)
{
    // The run's last file of a name is the one it writes, as a file written at once would be.
    const auto at = index_.constFind(f.path);
    // The new entry takes the old one's position, so lines keep the order in which paths first
    // came. This holds for removals too: a file written after remove() cancels the removal, and
    // remove() after a write drops the waiting file. The old hidden file must go first, as its
    // name is lost with the assignment.
    if (at != index_.constEnd()) {
        File &earlier = files_[at.value()];
        if (!earlier.hidden.isEmpty()) WholeFile::removeHidden(earlier.hidden);
        earlier = std::move(f);
        return;
    }
    // The size before the append is the new entry's position. Entries are never taken out singly,
    // so positions in index_ stay valid.
    index_.insert(f.path, files_.size());
    files_.push_back(std::move(f));
}

void RunFiles::add(std::unique_ptr<exports::ExportFile> file, int held, const QString &what)
{
    if (!file) return;
    File f{file->path(), QString(), held, what, QString()};
    // A failed release is not returned to the caller: the error waits in the entry, and settle
    // reports and counts it.
    if (!file->release(&f.hidden)) f.error = file->error();
    hold(std::move(f));
}

void RunFiles::add(std::unique_ptr<WholeFile> file, const QString &path, int held, const QString &what)
{
    if (!file) return;
    File f{path, file->fileName(), held, what, QString()};
    if (!file->release()) {
        // Without a hidden name, settle gives the stored error instead of trying to commit.
        f.hidden.clear();
        f.error = cannotWrite(path, file->errorString());
    }
    hold(std::move(f));
}

// Unlike add, a failure here is returned at once and nothing is held, so settle does not count it.
// An empty `fill` leaves a file without content.
QString RunFiles::write(const QString &path, const std::function<bool(QIODevice *)> &fill, int held,
                        const QString &what, QIODevice::OpenMode mode)
{
    // What cannot take a file at the end is told now, while the run can still stop.
    if (QFileInfo(path).isDir()) return cannotWrite(path, QString::fromLocal8Bit(std::strerror(EISDIR)));
    WholeFile file(path);
    if (!file.open(mode)) return cannotWrite(path, file.errorString());
    if (fill && !fill(file.device())) {
        // Read before cancel(), so that the reason told is that of the failed fill.
        const QString why = file.errorString();
        file.cancel();
        return cannotWrite(path, why);
    }
    if (!file.release()) return cannotWrite(path, file.errorString());
    hold(File{path, file.fileName(), held, what, QString()});
    return QString();
}

QString RunFiles::write(const QString &path, const QByteArray &bytes, int held, const QString &what)
{
    // A short write counts as a failure just as -1 does, since the count must equal the whole
    // size.
    return write(
        path, [&bytes](QIODevice *d) { return d->write(bytes) == bytes.size(); }, held, what);
}

void RunFiles::unmade(const QString &line) { unmade_ << line; }

void RunFiles::remove(const QString &path)
{
    File f{path, QString(), 0, QString(), QString()};
    f.removes = true;
    hold(std::move(f));
}

// Each entry adds to at most one of kept, held, written and failed. With `ended` set and three
// files waiting, one of whose targets exists, the result is kept 1 and held 2 if both commits
// succeed.
RunFiles::Settled RunFiles::settle(bool ended)
{
    Settled s;
    for (File &f : files_) {
        if (f.removes) {
            // Nothing to remove gives neither line nor count; nor does a removal that succeeds
            // below.
            if (!QFileInfo::exists(f.path)) continue;
            if (ended) {
                s.lines << keptText(f.path);
                ++s.kept;
            } else if (QFile earlier(f.path); !earlier.remove()) {
                const QString error = cannotWrite(f.path, earlier.errorString());
                s.lines << error;
                if (s.firstError.isEmpty()) s.firstError = error;
                ++s.failed;
            }
            continue;
        }
        // The file's own error, or "" once it is written.
        const auto write = [&f]() -> QString {
            if (f.hidden.isEmpty()) return f.error;
            QString why;
            const QString hidden = f.hidden;
            // Cleared before the commit, so a name still set at the foot of the loop means that
            // write was not called.
            f.hidden.clear();
            return WholeFile::commitHidden(hidden, f.path, &why) ? QString() : cannotWrite(f.path, why);
        };
        QString error;
        if (ended) {
            // Asked before settleEnded, because afterwards a file exists whether it was kept or
            // just written, and the two counts could not be told apart.
            const bool earlier = QFileInfo::exists(f.path);
            bool bad = false;
            const QString line = settleEnded(f.path, f.held, f.what, write, &bad);
            s.lines << line;
            if (bad)
                error = line;
            else
                ++(earlier ? s.kept : s.held);
        } else if (error = write(); error.isEmpty()) {
            ++s.written;
        } else {
            s.lines << error;
        }
        if (!error.isEmpty()) {
            ++s.failed;
            if (s.firstError.isEmpty()) s.firstError = error;
        }
        // Reached with a name only when an earlier file was kept: what waited for its place is
        // removed.
        if (!f.hidden.isEmpty()) WholeFile::removeHidden(f.hidden);
    }
    files_.clear();
    index_.clear();
    s.unmade = unmade_.size();
    s.lines << unmade_;
    unmade_.clear();
    return s;
}

void RunFiles::discard()
{
    for (const File &f : files_)
        if (!f.hidden.isEmpty()) WholeFile::removeHidden(f.hidden);
    files_.clear();
    index_.clear();
    unmade_.clear();
}

// No count to tell gives an empty list, without the closing hint either. A failure is told for
// both outcomes, kept and held files only when `ended` is set.
QStringList endSummary(const RunFiles::Settled &files, bool ended, bool others)
{
    QStringList lines;
    if (ended && files.kept > 0) {
        if (files.kept == 1)
            lines << (others ? tr("1 other file of this run was not written, and an earlier one of its name is kept.")
                             : tr("1 file of this run was not written, and an earlier one of its name is kept."));
        else
            lines << (others ? tr("%1 other files of this run were not written, and earlier ones of their names are "
                                  "kept.")
                             : tr("%1 files of this run were not written, and earlier ones of their names are kept."))
                         .arg(files.kept);
    }
    if (ended && files.held > 0) {
        if (files.held == 1)
            lines << (others ? tr("1 other file of this run holds what arrived.")
                             : tr("1 file of this run holds what arrived."));
        else
            lines << (others ? tr("%1 other files of this run hold what arrived.")
                             : tr("%1 files of this run hold what arrived."))
                         .arg(files.held);
    }
    if (files.failed == 1) lines << files.firstError;
    // The error goes in last, so a place marker inside its path is left as it is.
    if (files.failed > 1)
        lines << tr("%1 files of this run could not be written; the first: %2").arg(files.failed).arg(files.firstError);
    // (On a live line a file of nothing only says so on the console: the instrument had nothing for it.)
    if (ended && files.unmade > 0)
        lines << (files.unmade == 1 ? tr("1 file was not written: nothing of it arrived.")
                                    : tr("%1 files were not written: nothing of them arrived.").arg(files.unmade));
    if (!lines.isEmpty()) lines << tr("Each file is told on \"DEVICES\" and in the details.");
    return lines;
}

namespace {

// The lines shown at most in the end box's text; what is beyond goes to its details.
const int kBoxLines = 10;

QString boxText(const QStringList &shown, int moved)
{
    QStringList lines = shown;
    if (moved == 1) lines << tr("1 more line is on \"DEVICES\" and in the details.");
    if (moved > 1) lines << tr("%1 more lines are on \"DEVICES\" and in the details.").arg(moved);
    return lines.join(QLatin1Char('\n'));
}

// Once the box's own show has sized it: lines go from its text to the details
// while it is taller than the screen's available area, then it is placed inside.
class BoxFit : public QObject {
public:
    // The box is the parent, so this object is deleted with it. The text is set here already, so
    // that the first show measures real content.
    BoxFit(QMessageBox *box, QStringList shown, QStringList moved, QStringList details)
        : QObject(box), box_(box), shown_(std::move(shown)), moved_(std::move(moved)), details_(std::move(details))
    {
        apply();
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != box_ || event->type() != QEvent::Show || showing_) return false;
        QPointer<QMessageBox> box(box_);
        showing_ = true;
        // The event is sent again by hand so that the box handles its show before it is measured.
        // showing_ lets that nested event pass the filter, and true is returned afterwards because
        // the box has already had it.
        QCoreApplication::sendEvent(watched, event);
        showing_ = false;
        if (!box) return true;
        const QRect area = WindowPlacement::area(box_);
        // The last shown line moves to the front of moved_, which keeps the original order across
        // both lists. One line stays in the text however small the area is.
        while (area.isValid() && box_->frameGeometry().height() > area.height() && shown_.size() > 1) {
            moved_.prepend(shown_.takeLast());
            apply();
        }
        WindowPlacement::place(box_, area);
        return true;
    }

private:
    void apply()
    {
        box_->setText(boxText(shown_, moved_.size()));
        // Moved lines come before the details proper, so they read on from where the text stops.
        const QStringList details = moved_ + details_;
        if (!details.isEmpty()) box_->setDetailedText(details.join(QLatin1Char('\n')));
    }

    QMessageBox *box_;
    QStringList shown_, moved_, details_;
    bool showing_ = false;
};

} // namespace

void showEndBox(QWidget *parent, bool critical, const QString &title, const QStringList &lines,
                const QStringList &details)
{
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    // Of 14 lines, 10 are shown and 4 moved, and the text ends by saying that 4 more lines are
    // elsewhere. BoxFit may move further ones.
    const QStringList shown = lines.mid(0, kBoxLines);
    const QStringList moved = lines.mid(kBoxLines);
    new BoxFit(&box, shown, moved, details);
    box.exec();
}

} // namespace storeddata
