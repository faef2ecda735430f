/*
 * Builds a parameter page from chained calls that are passed on to the tree widget, then moves its
 * values to and from files and its window state to and from the settings store. Saving picks a
 * serializer by extension, has the tree fill it and then writes it out; loading creates the
 * serializer with the path, checks its error and then lets the tree take the values that fit.
 * Serializer choice and file filters share one table keyed by extension. Showing restores size,
 * position, expanded sections and scroll position, and hiding stores them, so two dialogs of the
 * same name share that state.
 */
#include "deviceui/params_dialog.h"

#include "deviceui/params_serializer.h"
#include "deviceui/simple_params_serializer.h"
#include "spectrum/program_settings.h"
#include "ui_params_dialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

// The tree's save tests keys with isNull(), so it is the nullness of this string that keeps a row
// out of the file.
const QString ParamsDialog::DONT_SAVE = QString();

namespace {

// Keeps the warning after a load from growing with the file. With 25 misfits it names 20 and adds
// "... and 5 more".
constexpr int kMaxListedMisfits = 20;

// Counts depth first: each child adds one for itself plus its whole subtree. A section of three
// rows beside a single row gives (1 + 3) + 1 = 5. A parent without children gives 0, which ends
// the recursion.
int rowsBelow(const QAbstractItemModel &model, const QModelIndex &parent)
{
    int n = 0;
    for (int r = 0; r < model.rowCount(parent); ++r) n += 1 + rowsBelow(model, model.index(r, 0, parent));
    return n;
}

// Takes what follows the last dot of the whole path: "a/b.c.txt" gives "txt". Without a dot the
// path comes back unchanged; it then normally matches no registered extension, and serializerFor()
// falls back to the text form.
QString extensionOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

} // namespace

// The invalid index stands for the model's root, which is not counted itself.
int rowCount(const QAbstractItemModel &model) { return rowsBelow(model, QModelIndex()); }

ParamsDialog::ParamsDialog(const QString &name, const QString &fileName, int flags, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_ParamsDialog>()), m_name(name)
{
    m_ui->setupUi(this);
    // An empty file name falls back to the dialog's name; startPath() proposes the result in the
    // file dialogs.
    m_file_name = fileName.isEmpty() ? name : fileName;
    m_ui->group_box->setTitle(name);
    // Registered before the caller can add exports, so a later addNewExport() for "txt" replaces
    // this one.
    addNewExport(&SimpleParamsSerializer::createSerializer, QStringLiteral("Maltrove parameters"),
                 QStringLiteral("txt"), EXPORT_BOTH);
    // The flags are bits: SAVE_BUTTON | LOAD_BUTTON is 3, which adds both buttons and leaves
    // Cancel in place.
    if (flags & SAVE_BUTTON) {
        // A button with ApplyRole makes the box emit neither accepted nor rejected, so saving or
        // loading leaves the dialog open.
        QPushButton *b = m_ui->button_box->addButton(QStringLiteral("Save"), QDialogButtonBox::ApplyRole);
        connect(b, &QPushButton::clicked, this, &ParamsDialog::saveValues);
    }
    if (flags & LOAD_BUTTON) {
        QPushButton *b = m_ui->button_box->addButton(QStringLiteral("Load"), QDialogButtonBox::ApplyRole);
        connect(b, &QPushButton::clicked, this, &ParamsDialog::loadValues);
    }
    if (flags & NO_CANCEL) {
        if (QPushButton *cancel = m_ui->button_box->button(QDialogButtonBox::Cancel)) {
            // removeButton() takes the button out of the box without deleting it and clears its
            // parent, so it has to be deleted here.
            m_ui->button_box->removeButton(cancel);
            delete cancel;
        }
    }
    // The first argument passed on is the editor's object name as built by the tree, not the row's
    // label.
    connect(m_ui->tree, &ParamsTree::valueChanged, this, &ParamsDialog::valueChanged);
}

// Defined here because unique_ptr needs the complete Ui_ParamsDialog to delete it, and the header
// only declares that class.
ParamsDialog::~ParamsDialog() = default;

void ParamsDialog::setCaption(const QString &caption) { setWindowTitle(caption); }

ParamsTree *ParamsDialog::tree() const { return m_ui->tree; }

// These return the dialog rather than the tree, so a chain of calls stays on the dialog. They act
// on the tree's insertion point or on the last row added there, so their place in the chain
// matters.
ParamsDialog *ParamsDialog::up() { tree()->up(); return this; }
ParamsDialog *ParamsDialog::asSection(bool expanded) { tree()->asSection(expanded); return this; }
ParamsDialog *ParamsDialog::readOnly() { tree()->readOnly(); return this; }
ParamsDialog *ParamsDialog::secret() { tree()->secret(); return this; }

ParamsDialog *ParamsDialog::addSection(const QString &label, bool expanded)
{
    tree()->addSection(label, expanded);
    return this;
}

ParamsDialog *ParamsDialog::addSection(const QString &label, const QString &key, bool expanded)
{
    tree()->addSection(label, key, expanded);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &key, unsigned int index,
                                     const QStringList &items)
{
    tree()->addParam(label, key, index, items);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, unsigned int index, const QStringList &items)
{
    tree()->addParam(label, index, items);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &key, const QString &value,
                                     const QString &inputMask)
{
    tree()->addParam(label, key, value, inputMask);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &value, const QString &inputMask)
{
    tree()->addParam(label, value, inputMask);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &value, const char *inputMask)
{
    tree()->addParam(label, value, inputMask);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &key, const QString &value,
                                     const QValidator &validator)
{
    tree()->addParam(label, key, value, validator);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &value, const QValidator &validator)
{
    tree()->addParam(label, value, validator);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &key, bool checked, ExclusiveGroup group)
{
    tree()->addParam(label, key, checked, group);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, bool checked, ExclusiveGroup group)
{
    tree()->addParam(label, checked, group);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QString &key, const QVariant &value,
                                     const QVariant &minimum, const QVariant &maximum, int decimals)
{
    tree()->addParam(label, key, value, minimum, maximum, decimals);
    return this;
}

ParamsDialog *ParamsDialog::addParam(const QString &label, const QVariant &value, const QVariant &minimum,
                                     const QVariant &maximum, int decimals)
{
    tree()->addParam(label, value, minimum, maximum, decimals);
    return this;
}

// The overloads differ in the type of the default, which comes back if the tree finds no value. A
// value that is found has the editor's type instead: a check box yields an unsigned 0 or 1 even if
// the default is a bool.
QVariant ParamsDialog::value(const QString &label, const QString &section, long long defaultValue) const
{
    return tree()->value(label, section, QVariant(static_cast<qlonglong>(defaultValue)));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, int defaultValue) const
{
    return tree()->value(label, section, QVariant(defaultValue));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, unsigned int defaultValue) const
{
    return tree()->value(label, section, QVariant(defaultValue));
}

// Widened to int, so the default has the same type as a value from an integer spin box.
QVariant ParamsDialog::value(const QString &label, const QString &section, unsigned short defaultValue) const
{
    return tree()->value(label, section, QVariant(static_cast<int>(defaultValue)));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, unsigned char defaultValue) const
{
    return tree()->value(label, section, QVariant(static_cast<int>(defaultValue)));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, float defaultValue) const
{
    return tree()->value(label, section, QVariant(defaultValue));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, double defaultValue) const
{
    return tree()->value(label, section, QVariant(defaultValue));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, const QString &defaultValue) const
{
    return tree()->value(label, section, QVariant(defaultValue));
}

// Without this overload a string literal would select the bool one, since the built-in conversion
// from pointer to bool ranks above the user-defined one to QString. A null pointer is replaced
// before the conversion.
QVariant ParamsDialog::value(const QString &label, const QString &section, const char *defaultValue) const
{
    return value(label, section, QString::fromUtf8(defaultValue ? defaultValue : ""));
}

QVariant ParamsDialog::value(const QString &label, const QString &section, bool defaultValue) const
{
    return tree()->value(label, section, QVariant(defaultValue));
}

void ParamsDialog::addNewExport(SerializerFactory factory, const QString &description, const QString &extension,
                                int type)
{
    m_exports.insert(extension, Exporter{std::move(factory), description, type});
}

void ParamsDialog::changeValue(const QString &what, const QVariant &value) { tree()->changeValue(what, value); }

QString ParamsDialog::filterFor(int type) const
{
    // The parameter text file comes first, so it is preselected.
    QStringList extensions = m_exports.keys();
    // QHash returns its keys in no fixed order, so the sort also keeps the filters in the same
    // order from run to run. The keys "csv", "txt" and "abc" become "txt", "abc", "csv".
    std::sort(extensions.begin(), extensions.end(), [](const QString &a, const QString &b) {
        if ((a == QLatin1String("txt")) != (b == QLatin1String("txt"))) return a == QLatin1String("txt");
        return a < b;
    });
    QStringList filters;
    for (const QString &ext : extensions) {
        const Exporter &e = m_exports[ext];
        // The bit test lets EXPORT_BOTH (3) through for a save (3 & 1 = 1) and for a load (3 & 2 =
        // 2). Joined, the result reads like "Text (*.txt);;Table (*.csv)", the form QFileDialog
        // expects.
        if (e.type & type) filters << e.description + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

// Joins the directory remembered from the last save or load, or the working directory if none is
// stored, with the proposed file name.
QString ParamsDialog::startPath() const
{
    return ProgramSettings().value(QStringLiteral("LastSaveLoadDir"), QDir::currentPath()).toString() +
           QLatin1Char('/') + m_file_name;
}

// For a load the factory gets the path, and loadFromFile() asks for the error right afterwards, so
// a factory has to read the file while it creates the serializer. For a save it gets a null
// string, as there is nothing to read.
std::shared_ptr<ParamsSerializer> ParamsDialog::serializerFor(const QString &path, bool forLoad) const
{
    // The extension decides, whatever the export's type; matched exactly.
    auto it = m_exports.constFind(extensionOf(path));
    std::shared_ptr<ParamsSerializer> s;
    if (it != m_exports.constEnd() && it->factory) s = it->factory(forLoad ? path : QString());
    // Reached when the extension is unknown, when its factory is empty and when the factory
    // returned null.
    if (!s) s = SimpleParamsSerializer::createSerializer(forLoad ? path : QString());
    return s;
}

void ParamsDialog::saveValues()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Choose a file to store the parameters"),
                                                      startPath(), filterFor(EXPORT_SAVE));
    // An empty path means the operator cancelled the file dialog.
    if (path.isEmpty()) return;
    saveToFile(path);
}

void ParamsDialog::loadValues()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Choose a file to load the parameters"),
                                                      startPath(), filterFor(EXPORT_LOAD));
    if (path.isEmpty()) return;
    // The result can be ignored here, because loadFromFile() has already shown a message for each
    // failure.
    loadFromFile(path);
}

// The tree first hands all its values to the serializer; saveAll() then decides whether the save
// succeeded.
bool ParamsDialog::saveToFile(const QString &path)
{
    std::shared_ptr<ParamsSerializer> s = serializerFor(path, false);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // Remembered before the write, so the directory is kept after a failed save too:
    // "/data/run/a.txt" stores "/data/run".
    ProgramSettings().setValue(QStringLiteral("LastSaveLoadDir"), slash < 0 ? QString() : path.left(slash));
    tree()->saveValues(*s);
    if (s->saveAll(path)) return true;
    QString message = QStringLiteral("The parameters could not be saved to %1.").arg(QDir::toNativeSeparators(path));
    if (!s->errorString().isEmpty()) message += QLatin1Char('\n') + s->errorString();
    QMessageBox::warning(this, QStringLiteral("Save parameters"), message);
    return false;
}

// Returns true only if the file was readable, held at least one value for the page and had no
// misfits. Values that fit stay in their fields even when others make the result false.
bool ParamsDialog::loadFromFile(const QString &path)
{
    std::shared_ptr<ParamsSerializer> s = serializerFor(path, true);
    // Checked before the tree is touched, so an unreadable file leaves every field as it was.
    if (!s->errorString().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Load parameters"),
                             QStringLiteral("The parameter file %1 could not be read.\n%2")
                                 .arg(QDir::toNativeSeparators(path), s->errorString()));
        return false;
    }
    int found = 0;
    // `found` counts values the file holds for enabled rows, whether or not they differ or fit, so
    // a file equal to the page still counts as loaded.
    const QStringList misfits = tree()->loadValues(*s, &found);
    if (found == 0) {
        // Nothing of the page was in it, so nothing changed: not a load that went well.
        QMessageBox::warning(this, QStringLiteral("Load parameters"),
                             QStringLiteral("The file %1 holds none of the values of this page; nothing was loaded.")
                                 .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The next dialog starts where a file came from, never beside one it refused
    // (after /dev/zero, in /dev).
    ProgramSettings().setValue(QStringLiteral("LastSaveLoadDir"), QFileInfo(path).absolutePath());
    if (misfits.isEmpty()) return true;
    QStringList shown = misfits.mid(0, kMaxListedMisfits);
    if (misfits.size() > kMaxListedMisfits)
        shown << QStringLiteral("... and %1 more").arg(misfits.size() - kMaxListedMisfits);
    QMessageBox::warning(this, QStringLiteral("Load parameters"),
                         QStringLiteral("These values in the file do not fit their fields and were not loaded:\n") +
                             shown.join(QLatin1Char('\n')));
    return false;
}

void ParamsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ParamsTree *t = tree();
    // Qt shows child widgets before the parent gets its own show event, so the tree has already
    // fitted its columns when their widths are read here.
    const int columns = t->columnWidth(0) + t->columnWidth(1);
    const QSize viewport = t->viewport()->size();
    const int rows = std::min(rowCount(*t->model()), 20);
    // Adds only what the columns and at most 20 rows lack in the viewport and never shrinks the
    // dialog. With columns of 400 pixels, a viewport of 300 and a dialog width of 350, the
    // preferred width is 350 + 100 = 450.
    const QSize preferred(width() + std::max(0, columns - viewport.width()),
                          height() + std::max(0, t->rowHeight() * rows - viewport.height()));

    ProgramSettings s;
    s.beginGroup(m_name);
    // A stored size wins over the computed one, which therefore matters only until the dialog has
    // been hidden or closed once.
    resize(s.value(QStringLiteral("size"), preferred).toSize());
    move(s.value(QStringLiteral("pos"), pos()).toPoint());
    QList<ParamsTree::nodes> nodes;
    const int n = s.beginReadArray(QStringLiteral("nodes"));
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        nodes.append(ParamsTree::nodes{s.value(QStringLiteral("node name")).toString(),
                                       s.value(QStringLiteral("node expand")).toInt()});
    }
    s.endArray();
    // The order matters: expanding sections changes the content height, the layout then updates
    // the scroll bar's range, and setValue() clamps to that range. Restored earlier, the scroll
    // position could be cut off.
    t->readNodes(nodes);
    t->layoutNow();
    t->verticalScrollBar()->setValue(s.value(QStringLiteral("scrollbar position"), 0).toInt());
    s.endGroup();
}

void ParamsDialog::writeGeometry()
{
    ProgramSettings s;
    s.beginGroup(m_name);
    s.setValue(QStringLiteral("pos"), pos());
    s.setValue(QStringLiteral("size"), size());
    s.endGroup();
}

// The keys and the array layout written here must match those read in showEvent(), or the state is
// lost at the next show.
void ParamsDialog::hideEvent(QHideEvent *event)
{
    QList<ParamsTree::nodes> nodes;
    tree()->writeNodes(nodes);
    ProgramSettings s;
    s.beginGroup(m_name);
    s.setValue(QStringLiteral("pos"), pos());
    s.setValue(QStringLiteral("size"), size());
    s.setValue(QStringLiteral("scrollbar position"), tree()->verticalScrollBar()->value());
    // The count is stored with the array, so entries left over from an earlier, longer list are
    // not read back.
    s.beginWriteArray(QStringLiteral("nodes"), nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("node name"), nodes[i].name);
        s.setValue(QStringLiteral("node expand"), nodes[i].expand);
    }
    s.endArray();
    s.endGroup();
    QDialog::hideEvent(event);
}

void ParamsDialog::closeEvent(QCloseEvent *event)
{
    // The window's close button: the dialog hides (storing its full state) and
    // exec() returns 0, as for Cancel.
    writeGeometry();
    // setResult() sets only the return code; unlike reject() it does not hide the dialog, which is
    // left to the accepted close event.
    setResult(QDialog::Rejected);
    event->accept();
}
