#ifndef ORVANE_DEVICEUI_PARAMS_TREE_H
#define ORVANE_DEVICEUI_PARAMS_TREE_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>

class QButtonGroup;
class QValidator;
class ParamsSerializer;

// The editor behind every instrument's parameter page: a two-column tree of
// labelled editors grouped under collapsible sections, built top-down through
// an insertion point with chainable calls, read back by row label and saved or
// loaded through a ParamsSerializer under the rows' key paths.
class ParamsTree : public QTreeWidget {
    Q_OBJECT
public:
    // Check-box group number: -1 none, equal numbers make one exclusive group.
    enum ExclusiveGroup : int { NO_GROUP = -1 };

    // One entry of the record of expanded sections.
    struct nodes {
        QString name;
        int expand = 0;
    };

    explicit ParamsTree(QWidget *parent = nullptr);
    ~ParamsTree() override;

    ParamsTree *addSection(const QString &label, const QString &key, bool expanded);
    ParamsTree *addSection(const QString &label, bool expanded);
    ParamsTree *up();
    ParamsTree *asSection(bool expanded);
    ParamsTree *readOnly();
    // Masks the text of the last row's line edit and keeps the row out of
    // every saved file; loading still fills it.
    ParamsTree *secret();

    // Choice: a combo box of the items.
    ParamsTree *addParam(const QString &label, const QString &key, unsigned int index, const QStringList &items);
    ParamsTree *addParam(const QString &label, unsigned int index, const QStringList &items);
    // Masked text: a line edit with an input mask (empty: none).
    ParamsTree *addParam(const QString &label, const QString &key, const QString &value, const QString &inputMask);
    ParamsTree *addParam(const QString &label, const QString &value, const QString &inputMask);
    ParamsTree *addParam(const QString &label, const QString &value, const char *inputMask);
    // Validated text; the caller keeps the validator alive as long as the tree.
    ParamsTree *addParam(const QString &label, const QString &key, const QString &value, const QValidator &validator);
    ParamsTree *addParam(const QString &label, const QString &value, const QValidator &validator);
    // Flag: a two-state check box, optionally in an exclusive group.
    ParamsTree *addParam(const QString &label, const QString &key, bool checked, ExclusiveGroup group);
    ParamsTree *addParam(const QString &label, bool checked, ExclusiveGroup group);
    // Number: a double spin box for a double or float value, else an integer one.
    ParamsTree *addParam(const QString &label, const QString &key, const QVariant &value, const QVariant &minimum,
                         const QVariant &maximum, int decimals);
    ParamsTree *addParam(const QString &label, const QVariant &value, const QVariant &minimum,
                         const QVariant &maximum, int decimals);

    // The editor's value of the first row with `label` (below a section labelled
    // `sectionLabel` unless that is empty); invalid when there is none.
    QVariant getValue(const QString &label, const QString &sectionLabel) const;
    QVariant value(const QString &label, const QString &sectionLabel, const QVariant &defaultValue) const;

    static QVariant itemToVariant(QWidget *editor);
    static void setItemData(QWidget *editor, const QVariant &value);
    // Whether `text` can be shown by the editor exactly (numbers in range, an
    // existing index, a text the mask and validator keep as it is).
    static bool fitsEditor(QWidget *editor, const QString &text);
    static QString generateItemName(QTreeWidgetItem *insertionPoint, const QString &key);

    void saveValues(ParamsSerializer &serializer);
    // Returns the key paths of the values that did not fit their editors; those
    // editors keep their values.
    // `found` (may be null): how many of the editable rows the serializer holds a value for.
    QStringList loadValues(ParamsSerializer &serializer, int *found = nullptr);

    void writeNodes(QList<nodes> &list) const;
    void readNodes(const QList<nodes> &list);

    int rowHeight() const;
    void clear();
    void addInvisibleHeightItem();
    // Lays the rows out now, so the scroll range is known before the first paint.
    void layoutNow();

    QTreeWidgetItem *insertionPoint() const { return m_insert; }

public slots:
    void changeValue(const QString &what, const QVariant &value);

signals:
    void valueChanged(QString what, QVariant value);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void spinBoxValueChanged(int value);
    void doubleSpinBoxValueChanged(double value);

private:
    QTreeWidgetItem *newRow(const QString &label, const QString &key);
    QTreeWidgetItem *lastRow() const;
    ParamsTree *addEditor(const QString &label, const QString &key, QWidget *editor);
    QList<QTreeWidgetItem *> rowsLabelled(const QString &label) const;
    void saveRow(QTreeWidgetItem *item, const QStringList &path, ParamsSerializer &s);
    void loadRow(QTreeWidgetItem *item, const QStringList &path, ParamsSerializer &s, QStringList &misfits, int &found);

    QTreeWidgetItem *m_insert = nullptr;
    QMap<int, QButtonGroup *> m_groups;
};

#endif
