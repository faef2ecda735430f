#ifndef ORVANE_APP_SWITCHING_BUTTON_H
#define ORVANE_APP_SWITCHING_BUTTON_H

#include <QPushButton>
#include <QStringList>

// A push button that steps through a list of captions (and optionally style
// sheets) one step per click, so one button stands for a pair of opposite
// actions such as "Start assay" / "Stop assay".
class SwitchingButton : public QPushButton {
    Q_OBJECT
public:
    explicit SwitchingButton(QWidget *parent);
    explicit SwitchingButton(const QStringList &texts);
    SwitchingButton(const QStringList &texts, const QStringList &styleSheets);

    void setTexts(const QStringList &texts);
    // A list shorter than the captions gives the later captions no style sheet.
    void setStyleSheets(const QStringList &styleSheets);
    void reset();
    void next();

protected:
    void nextCheckState() override;
    void changeEvent(QEvent *event) override;

private:
    void showEntry(int i);
    int shownIndex() const;
    void applyStyleOf(int i);

    QStringList m_texts;
    QStringList m_style_sheets;
    qint32 m_index = -1;
};

#endif
