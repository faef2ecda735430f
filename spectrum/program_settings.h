#ifndef ORVANE_SPECTRUM_PROGRAM_SETTINGS_H
#define ORVANE_SPECTRUM_PROGRAM_SETTINGS_H

// The program's settings store (QSettings of the organisation and application,
// keys and groups as they always were), one for the process. A write of a
// settings file syncs it to the disk twice (its lock file and the file), which on
// a busy disk holds the GUI thread for up to seconds; a QSettings made for a
// moment writes its file as it goes, so one per value or per dialog held the
// console that often. The store's changes instead reach the disk together: a
// moment after the first of them not yet written (kWriteDelayMs), when the
// program quits, or on sync() where the operator must hear that a setting was
// stored.
//
// A ProgramSettings is a view of that store with groups and arrays of its own,
// as a QSettings object has, so that views open in the same call chain do not
// see each other's groups; what one view changes every other view (and any
// QSettings of the same store in this process) reads at once. GUI thread; on
// another thread, or before the application object exists, a view reads and
// writes through a QSettings of its own, as before.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSettings;

class ProgramSettings {
public:
    // How long after a change the store is written, with whatever changed meanwhile.
    static constexpr int kWriteDelayMs = 1000;

    ProgramSettings();
    ~ProgramSettings();
    ProgramSettings(const ProgramSettings &) = delete;
    ProgramSettings &operator=(const ProgramSettings &) = delete;

    // As QSettings has them, relative to the view's group and array.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    // The key and every key below it; an empty key, everything of the group.
    void remove(const QString &key);
    bool contains(const QString &key) const;

    void beginGroup(const QString &prefix);
    void endGroup();
    // The array's size as stored; then setArrayIndex for each element.
    int beginReadArray(const QString &prefix);
    // A size below 0: the array's size is the highest index set, plus one.
    void beginWriteArray(const QString &prefix, int size = -1);
    void setArrayIndex(int i);
    void endArray();

    // Writes every change of the store now; false when it could not be written.
    bool sync();
    QString fileName() const;

private:
    struct Level {
        QString name;
        int index = 0;     // the element set plus one; 0 before any
        int maxIndex = -1; // a write array's size so far; -1 when it is not guessed
    };

    QString path(const QString &key) const;
    void rebuild();
    QSettings &store() const;
    void changed();

    std::vector<Level> levels_;
    QString prefix_;
    // The view's own QSettings where it cannot use the program's store.
    std::unique_ptr<QSettings> own_;
    QSettings *shared_ = nullptr;
};

#endif
