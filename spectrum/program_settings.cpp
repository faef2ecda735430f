/*
 * Gives access to the settings through one QSettings shared on the GUI thread, and through an own
 * one elsewhere. Groups and arrays are tracked here as a stack of levels, not in the QSettings, so
 * several objects can share it without disturbing each other's position. The stack is turned into
 * a key prefix that is put before each key. A change to the shared store starts a timer, and the
 * values are written together when it fires, on sync or when the application quits.
 */
#include "spectrum/program_settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// The process's one QSettings and what writes it.
class Store : public QObject {
public:
    // Null off the GUI thread and without an application object.
    static Store *instance()
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread()) return nullptr;
        // The store is a child of the application object and goes with it; the QPointer then turns
        // null, and a later application gets a new store.
        static QPointer<Store> store;
        if (!store) store = new Store(app);
        return store;
    }

    QSettings &settings() { return settings_; }

    // At most one write waits, however many values change before it.
    void changed()
    {
        // A running timer is not restarted, so a steady stream of changes can't put the write off
        // for good.
        if (!timer_.isActive()) timer_.start();
    }

    bool sync()
    {
        // The sync below writes what the timer was waiting for.
        timer_.stop();
        settings_.sync();
        return settings_.status() == QSettings::NoError;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A QSettings writes its changes at the next turn of the event loop, each
        // turn that has some: the store writes them together, later.
        return watched == &settings_ && event->type() == QEvent::UpdateRequest;
    }

private:
    explicit Store(QCoreApplication *app) : QObject(app)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(ProgramSettings::kWriteDelayMs);
        connect(&timer_, &QTimer::timeout, this, [this] { settings_.sync(); });
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { sync(); });
        settings_.installEventFilter(this);
    }
    // (The QSettings writes what is left as it goes, with the application object.)

    QSettings settings_;
    QTimer timer_;
};

} // namespace

ProgramSettings::ProgramSettings()
{
    if (Store *store = Store::instance())
        shared_ = &store->settings();
    else
        own_ = std::make_unique<QSettings>();
}

ProgramSettings::~ProgramSettings() = default;

QSettings &ProgramSettings::store() const { return shared_ ? *shared_ : *own_; }

QString ProgramSettings::path(const QString &key) const { return prefix_ + key; }

void ProgramSettings::changed()
{
    // An own QSettings needs no timer: it writes its changes itself, at the latest when it is
    // destroyed.
    if (!shared_) return;
    if (Store *store = Store::instance()) store->changed();
}

QVariant ProgramSettings::value(const QString &key, const QVariant &defaultValue) const
{
    return store().value(path(key), defaultValue);
}

void ProgramSettings::setValue(const QString &key, const QVariant &value)
{
    store().setValue(path(key), value);
    changed();
}

void ProgramSettings::remove(const QString &key)
{
    QString whole = path(key);
    // An empty key means the open group itself: inside "a" the path is "a/", cut to "a". With no
    // group open it stays empty, which makes QSettings remove all its keys.
    if (key.isEmpty() && whole.endsWith(QLatin1Char('/'))) whole.chop(1);
    store().remove(whole);
    changed();
}

bool ProgramSettings::contains(const QString &key) const { return store().contains(path(key)); }

// An array's element's keys lie below its number, as QSettings places them.
void ProgramSettings::rebuild()
{
    prefix_.clear();
    for (const Level &l : levels_) {
        prefix_ += l.name + QLatin1Char('/');
        // Index 0 means that no element is chosen, so "size" lies at "list/size", while element 0
        // of the caller has its keys below "list/1/".
        if (l.index > 0) prefix_ += QString::number(l.index) + QLatin1Char('/');
    }
}

void ProgramSettings::beginGroup(const QString &prefix)
{
    levels_.push_back({prefix, 0, -1});
    rebuild();
}

void ProgramSettings::endGroup()
{
    if (levels_.empty()) return;
    levels_.pop_back();
    rebuild();
}

int ProgramSettings::beginReadArray(const QString &prefix)
{
    beginGroup(prefix);
    // A missing size reads as 0, an empty array.
    return value(QStringLiteral("size")).toInt();
}

void ProgramSettings::beginWriteArray(const QString &prefix, int size)
{
    beginGroup(prefix);
    if (size < 0) {
        // The size is not known yet: 0 or more in maxIndex makes setArrayIndex count, and endArray
        // writes the result. The old size is removed meanwhile.
        levels_.back().maxIndex = 0;
        remove(QStringLiteral("size"));
    } else {
        setValue(QStringLiteral("size"), size);
    }
}

void ProgramSettings::setArrayIndex(int i)
{
    if (levels_.empty()) return;
    Level &top = levels_.back();
    top.index = std::max(i, 0) + 1;
    // Keeps the highest element, not the number of calls: indexes 0 and 2 give a size of 3.
    if (top.maxIndex >= 0) top.maxIndex = std::max(top.maxIndex, top.index);
    rebuild();
}

void ProgramSettings::endArray()
{
    if (levels_.empty()) return;
    // Copied, because endGroup drops the level.
    const Level top = levels_.back();
    endGroup();
    // The prefix is now the enclosing one, so the array's name is needed to reach its "size". If
    // no index was set, 0 is written.
    if (top.maxIndex >= 0) setValue(top.name + QStringLiteral("/size"), top.maxIndex);
}

bool ProgramSettings::sync()
{
    if (shared_) {
        if (Store *store = Store::instance()) return store->sync();
    }
    store().sync();
    return store().status() == QSettings::NoError;
}

QString ProgramSettings::fileName() const { return store().fileName(); }
