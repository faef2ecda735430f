/*
 * Shows one caption of a list and moves to the next on each click, going back to the first after
 * the last. m_index names the entry the next click will show, not the one on display; shownIndex
 * works back to that one. Clicks and next() both arrive in nextCheckState, and showEntry then sets
 * caption, style sheet and index together.
 */
#include "app/switching_button.h"

#include <QEvent>

SwitchingButton::SwitchingButton(QWidget *parent) : QPushButton(parent) {}

SwitchingButton::SwitchingButton(const QStringList &texts) : QPushButton(nullptr) { setTexts(texts); }

SwitchingButton::SwitchingButton(const QStringList &texts, const QStringList &styleSheets)
    : QPushButton(nullptr)
{
    m_style_sheets = styleSheets;
    setTexts(texts);
    if (!m_texts.isEmpty()) applyStyleOf(0);
}

void SwitchingButton::setTexts(const QStringList &texts)
{
    m_texts = texts;
    if (m_texts.isEmpty()) {
        m_index = -1;
        return;
    }
    setText(m_texts[0]);
    // With two captions the next entry is 1; with a single one it is 0, so a click shows the same
    // caption again.
    m_index = 1 % m_texts.size();
}

void SwitchingButton::setStyleSheets(const QStringList &styleSheets)
{
    m_style_sheets = styleSheets;
    if (!m_texts.isEmpty()) applyStyleOf(shownIndex());
}

void SwitchingButton::reset()
{
    if (!m_texts.isEmpty()) showEntry(0);
}

void SwitchingButton::next() { nextCheckState(); }

void SwitchingButton::nextCheckState()
{
    QPushButton::nextCheckState();
    if (!m_texts.isEmpty()) showEntry(m_index);
}

void SwitchingButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !m_texts.isEmpty()) applyStyleOf(shownIndex());
}

void SwitchingButton::showEntry(int i)
{
    setText(m_texts[i]);
    applyStyleOf(i);
    m_index = (i + 1) % m_texts.size();
}

// With three captions and m_index 0, entry 2 is on display. The captions must not be empty, which
// the callers check first.
int SwitchingButton::shownIndex() const { return m_index == 0 ? m_texts.size() - 1 : m_index - 1; }

void SwitchingButton::applyStyleOf(int i)
{
    if (m_style_sheets.isEmpty()) return;
    setStyleSheet(i >= 0 && i < m_style_sheets.size() ? m_style_sheets[i] : QString());
}
