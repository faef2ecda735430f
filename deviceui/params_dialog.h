#ifndef ORVANE_DEVICEUI_PARAMS_DIALOG_H
#define ORVANE_DEVICEUI_PARAMS_DIALOG_H

#include "deviceui/params_tree.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QAbstractItemModel;
class ParamsSerializer;
class Ui_ParamsDialog;

// The modal dialog every parameter page is built on: a parameter tree in a
// titled frame above OK and Cancel, with optional Save and Load through a
// serializer chosen by the file's extension (default: the parameter text file).
// It remembers its size, position, scroll position and expanded sections in a
// settings group named after it.
class ParamsDialog : public QDialog {
    Q_OBJECT
public:
    using ExclusiveGroup = ParamsTree::ExclusiveGroup;
    static constexpr ExclusiveGroup NO_GROUP = ParamsTree::NO_GROUP;

    // Export flags: 1 can save, 2 can load.
    enum ExportType { EXPORT_SAVE = 1, EXPORT_LOAD = 2, EXPORT_BOTH = 3 };
    // Dialog flags.
    enum Flags { SAVE_BUTTON = 1, LOAD_BUTTON = 2, NO_CANCEL = 4 };

    using SerializerFactory = std::function<std::shared_ptr<ParamsSerializer>(const QString &)>;
    struct Exporter {
        SerializerFactory factory;
        QString description;
        int type = 0;
    };

    // The key of rows that are shown but never saved: the null string.
    static const QString DONT_SAVE;

    ParamsDialog(const QString &name, const QString &fileName, int flags, QWidget *parent = nullptr);
    ~ParamsDialog() override;

    void setCaption(const QString &caption);
    ParamsTree *tree() const;
    QString name() const { return m_name; }

    ParamsDialog *up();
    ParamsDialog *asSection(bool expanded);
    ParamsDialog *readOnly();
    ParamsDialog *secret();
    ParamsDialog *addSection(const QString &label, bool expanded);
    ParamsDialog *addSection(const QString &label, const QString &key, bool expanded);
    ParamsDialog *addParam(const QString &label, const QString &key, unsigned int index, const QStringList &items);
    ParamsDialog *addParam(const QString &label, unsigned int index, const QStringList &items);
    ParamsDialog *addParam(const QString &label, const QString &key, const QString &value, const QString &inputMask);
    ParamsDialog *addParam(const QString &label, const QString &value, const QString &inputMask);
    ParamsDialog *addParam(const QString &label, const QString &value, const char *inputMask);
    ParamsDialog *addParam(const QString &label, const QString &key, const QString &value,
                           const QValidator &validator);
    ParamsDialog *addParam(const QString &label, const QString &value, const QValidator &validator);
    ParamsDialog *addParam(const QString &label, const QString &key, bool checked, ExclusiveGroup group);
    ParamsDialog *addParam(const QString &label, bool checked, ExclusiveGroup group);
    ParamsDialog *addParam(const QString &label, const QString &key, const QVariant &value, const QVariant &minimum,
                           const QVariant &maximum, int decimals);
    ParamsDialog *addParam(const QString &label, const QVariant &value, const QVariant &minimum,
                           const QVariant &maximum, int decimals);

    // The current value of the row with that label (in that section, or
    // anywhere for ""), carrying the editor's own type; the default otherwise.
    QVariant value(const QString &label, const QString &section, long long defaultValue) const;
    QVariant value(const QString &label, const QString &section, int defaultValue) const;
    QVariant value(const QString &label, const QString &section, unsigned int defaultValue) const;
    QVariant value(const QString &label, const QString &section, unsigned short defaultValue) const;
    QVariant value(const QString &label, const QString &section, unsigned char defaultValue) const;
    QVariant value(const QString &label, const QString &section, float defaultValue) const;
    QVariant value(const QString &label, const QString &section, double defaultValue) const;
    QVariant value(const QString &label, const QString &section, const QString &defaultValue) const;
    QVariant value(const QString &label, const QString &section, const char *defaultValue) const;
    QVariant value(const QString &label, const QString &section, bool defaultValue) const;

    // Registers a file form under its extension (without dot), replacing one
    // already registered there. `type` is an ExportType.
    void addNewExport(SerializerFactory factory, const QString &description, const QString &extension, int type);

    // What Save and Load do once a file is chosen. Both tell the operator when
    // they fail: a file that cannot be written or read, values that do not fit
    // their fields (named by key), a file that holds none of the page's values.
    bool saveToFile(const QString &path);
    bool loadFromFile(const QString &path);

signals:
    void valueChanged(QString what, QVariant value);

public slots:
    void changeValue(const QString &what, const QVariant &value);

private slots:
    void saveValues();
    void loadValues();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString filterFor(int type) const;
    QString startPath() const;
    std::shared_ptr<ParamsSerializer> serializerFor(const QString &path, bool forLoad) const;
    void writeGeometry();

    std::unique_ptr<Ui_ParamsDialog> m_ui;
    QHash<QString, Exporter> m_exports;
    QString m_file_name;
    QString m_name;
};

// Rows of the model at every depth, hidden and collapsed ones included.
int rowCount(const QAbstractItemModel &model);

#endif
