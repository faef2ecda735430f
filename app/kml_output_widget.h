#ifndef ORVANE_APP_KML_OUTPUT_WIDGET_H
#define ORVANE_APP_KML_OUTPUT_WIDGET_H

#include <QColor>
#include <QVector>
#include <QWidget>

#include <memory>

class Ui_KmlOutputWidget;

// One colour class of the survey exports: a point whose count value lies in
// min..max (both inclusive) is drawn in `color`.
struct KmlColorClass {
    QColor color = Qt::white;
    int min = 0;
    int max = 0;
};

// The "KML output" page of the preferences: the colour classes and the line
// opacity of the survey KML exports, in the settings group "hz8-kml" ("opacity"
// and the array "colors" with "color", "min" and "max"). The page reloads them
// whenever it is shown and writes them only on "Save".
class KmlOutputWidget : public QWidget {
    Q_OBJECT
public:
    explicit KmlOutputWidget(QWidget *parent = nullptr);
    ~KmlOutputWidget() override;

    void loadSettings();
    void saveSettings();

    // What the exports use. The opacity is 100 % until one is saved, as the page
    // shows it, so that classes are visible from the start.
    static int storedOpacity();
    static QVector<KmlColorClass> storedClasses();
    // The KML alpha byte of an opacity in percent.
    static int alphaOf(int opacity);
    // The first class, in order, that holds the value; -1 when none does.
    static int classOf(const QVector<KmlColorClass> &classes, int value);

public slots:
    void cellClick(int row, int column);
    void on_btn_add_clicked();
    void on_btn_delete_clicked();
    void on_btn_kml_save_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void appendRow(const QColor &color, const QString &min, const QString &max, bool counts);

    std::unique_ptr<Ui_KmlOutputWidget> ui;
};

#endif
