/*
 * Shows a preferences dialog built from a list of check and spin rows and stores the accepted
 * values under a settings group named after the device class. The rows are loaded and saved by
 * this code itself, while the optional stabilisation sections go through the parameter tree's
 * serializer. Accepted values are also kept in row order, so that later lookups by label answer
 * from them before turning to the settings.
 */
#include "instruments/common/params/device_preferences.h"

#include "deviceui/params_dialog.h"
#include "deviceui/params_serializer.h"
#include "deviceui/params_tree.h"
#include "spectrum/program_settings.h"
#include "wizards/stab_dialog.h"

#include <QTreeWidgetItem>

#include <algorithm>

namespace params {

namespace {

const int kMinDuration = 1;
// In seconds, so up to ten hours.
const int kMaxDuration = 36000;
const double kMaxArea = 1e10;

// The editor of the top-level row labelled `label` (the stabilisation rows sit
// in sections and never match).
QWidget *topLevelEditor(const ParamsDialog &dialog, const QString &label)
{
    ParamsTree *tree = dialog.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        // The first match wins, so labels must be unique among the rows; with a duplicate, both
        // rows would read the first one's editor.
        if (item->text(0) == label) return tree->itemWidget(item, 1);
    }
    return nullptr;
}

} // namespace

DevicePreferences::Row DevicePreferences::check(const QString &label, const QString &key, CheckRule rule)
{
    Row r;
    r.kind = Row::Check;
    r.label = label;
    r.key = key;
    r.rule = rule;
    return r;
}

DevicePreferences::Row DevicePreferences::spin(const QString &label, const QString &key, int defaultValue, int minimum,
                                               int maximum)
{
    Row r;
    r.kind = Row::Spin;
    r.label = label;
    r.key = key;
    r.defaultValue = defaultValue;
    r.minimum = minimum;
    // Keeps the range valid for std::clamp in stored(), which is undefined when the upper bound
    // lies below the lower. A range of 5 to 3 becomes 5 to 5.
    r.maximum = std::max(minimum, maximum);
    return r;
}

DevicePreferences::DevicePreferences(const QString &deviceClass, const QVector<Row> &rows, bool stabilisation)
    : m_class(deviceClass), m_rows(rows), m_stabilisation(stabilisation)
{}

QString DevicePreferences::groupOf(const QString &deviceClass) { return deviceClass + QStringLiteral(" preferences"); }

bool DevicePreferences::readsAsOne(const QVariant &stored)
{
    bool ok = false;
    // Goes through the text form, so 1 and "1" count as one but a stored boolean, whose text is
    // "true", does not. An absent key gives an empty text and reads as off.
    return stored.toString().toInt(&ok, 10) == 1 && ok;
}

bool DevicePreferences::isOn(const QString &deviceClass, const QString &key)
{
    return readsAsOne(ProgramSettings().value(groupOf(deviceClass) + QLatin1Char('/') + key));
}

int DevicePreferences::stored(const Row &r) const
{
    ProgramSettings settings;
    const QVariant value = settings.value(group() + QLatin1Char('/') + r.key);
    // With CheckedWhenOne a stored 2 is unchecked; under another rule any nonzero number is
    // checked, and a missing or unreadable value falls back to the row's default.
    if (r.kind == Row::Check && r.rule == CheckedWhenOne) return readsAsOne(value) ? 1 : 0;
    bool ok = false;
    int v = value.toInt(&ok);
    if (!ok) v = r.defaultValue;
    if (r.kind == Row::Check) return v != 0 ? 1 : 0;
    // The default passes through the clamp too. With a range of 1 to 10, a stored 50 shows as 10.
    return std::clamp(v, r.minimum, r.maximum);
}

void DevicePreferences::addStabilisationRows(ParamsDialog &dialog) const
{
    const QVector<StabTypeSettings> &types = stabTypeSettings();
    dialog.addSection(QStringLiteral("Stabilization"), true);
    dialog.addSection(QStringLiteral("Durations [s]"), true);
    for (const StabTypeSettings &t : types)
        dialog.addParam(QLatin1String(t.duration), QVariant(t.durationDefault), kMinDuration, kMaxDuration, 0);
    // Leaves the durations so that the next section becomes its sibling. The two calls at the end
    // climb back to the top level.
    dialog.up();
    dialog.addSection(QStringLiteral("Search area criteria"), true);
    for (const StabTypeSettings &t : types) {
        // Types without a first area label have a duration row only.
        if (!t.area1) continue;
        dialog.addParam(QLatin1String(t.area1), QVariant(double(t.area1Default)), 0.0, kMaxArea, 2);
        dialog.addParam(QLatin1String(t.area2), QVariant(double(t.area2Default)), 0.0, kMaxArea, 2);
    }
    dialog.up();
    dialog.up();
}

bool DevicePreferences::exec()
{
    ParamsDialog dialog(group(), QString(), 0, nullptr);
    dialog.setCaption(QStringLiteral("Preferences"));
    // The top-level rows carry no key: the tree neither loads nor stores them.
    for (const Row &r : m_rows) {
        if (r.kind == Row::Check)
            dialog.addParam(r.label, ParamsDialog::DONT_SAVE, stored(r) != 0, ParamsDialog::NO_GROUP);
        else
            dialog.addParam(r.label, ParamsDialog::DONT_SAVE, QVariant(stored(r)), r.minimum, r.maximum, 0);
    }
    if (m_stabilisation) {
        addStabilisationRows(dialog);
        SettingsParamsSerializer serializer(group());
        // Has to come after the rows are added, since loading fills the rows already in the tree.
        dialog.tree()->loadValues(serializer);
    }
    // Cancel returns before anything is written, and values from an earlier accepted run stay in
    // force for value().
    if (dialog.exec() != QDialog::Accepted) return false;

    QVector<int> values;
    ProgramSettings settings;
    for (const Row &r : m_rows) {
        QWidget *editor = topLevelEditor(dialog, r.label);
        // The toInt() turns a check box into 0 or 1, the form readsAsOne() recognises. Should no
        // editor be found, the stored value is written back.
        const int v = editor ? ParamsTree::itemToVariant(editor).toInt() : stored(r);
        values.append(v);
        settings.setValue(group() + QLatin1Char('/') + r.key, v);
    }
    if (m_stabilisation) {
        SettingsParamsSerializer serializer(group());
        dialog.tree()->saveValues(serializer);
    }
    m_accepted = values;
    return true;
}

int DevicePreferences::value(const QString &label) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].label != label) continue;
        // m_accepted runs parallel to m_rows and is empty until a dialog is accepted; before that
        // the settings answer. An unknown label gives -1.
        return i < m_accepted.size() ? m_accepted[i] : stored(m_rows[i]);
    }
    return -1;
}

} // namespace params
