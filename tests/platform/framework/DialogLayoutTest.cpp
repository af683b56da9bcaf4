// Every dialog template, built as the program builds it, lays out its
// controls without collisions. The rule:
// - only controls shown when the dialog opens count (a template stacks
//   controls on purpose by hiding all but one of them at start);
// - a group box, a sunken panel or a tab control may hold other controls,
//   which must then lie wholly inside it, clear of its frame and title;
// - no other two controls share a pixel, and every control lies inside the
//   dialog;
// - static texts, check boxes and radio buttons show their texts whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <string>
#include <vector>

#include "platform/framework/Dialog.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "tests/support/QtApp.h"

namespace {

bool holdsControls(const QWidget* w) {
  if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w)) return true;
  // A panel is a plain frame; labels are frames too but hold nothing.
  return qobject_cast<const QFrame*>(w) && w->metaObject() == &QFrame::staticMetaObject;
}

// The part of a container its controls may use: inside its frame and, for
// a group box, below its title.
QRect room(const QWidget* w) {
  return w->contentsRect().adjusted(1, 1, -1, -1).translated(w->geometry().topLeft());
}

// Where a group box draws its title; empty for other containers.
QRect titleOf(const QWidget* w) {
  auto* group = qobject_cast<const QGroupBox*>(w);
  if (!group || group->title().isEmpty()) return {};
  QStyleOptionGroupBox option;
  option.initFrom(group);
  option.text = group->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  option.textAlignment = group->alignment();
  const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  return label.translated(group->geometry().topLeft());
}

// A control held by a container keeps off its frame and its title.
bool keepsOffFrame(const QWidget* container, const QRect& held) {
  return room(container).contains(held) && !titleOf(container).intersects(held);
}

std::string describe(const QWidget* w) {
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) text = group->title();
  const QRect r = w->geometry();
  return QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName().isEmpty() ? "-1" : w->objectName(),
           text.left(24))
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height())
      .toStdString();
}

// The faults of one dialog, one line each.
std::vector<std::string> layoutFaults(fw::Dialog& dialog) {
  std::vector<const QWidget*> shown;
  for (const QObject* child : dialog.children())
    if (auto* w = qobject_cast<const QWidget*>(child); w && w->isVisible()) shown.push_back(w);
  std::vector<std::string> faults;
  for (size_t i = 0; i < shown.size(); ++i) {
    const QRect a = shown[i]->geometry();
    if (!dialog.rect().contains(a)) faults.push_back(describe(shown[i]) + " reaches outside the dialog");
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QRect b = shown[j]->geometry();
      if (!a.intersects(b)) continue;
      if (holdsControls(shown[i]) && a.contains(b)) {
        if (!holdsControls(shown[j]) && !keepsOffFrame(shown[i], b))
          faults.push_back(describe(shown[j]) + " meets the frame or title of " + describe(shown[i]));
        continue;
      }
      if (holdsControls(shown[j]) && b.contains(a)) {
        if (!holdsControls(shown[i]) && !keepsOffFrame(shown[j], a))
          faults.push_back(describe(shown[i]) + " meets the frame or title of " + describe(shown[j]));
        continue;
      }
      faults.push_back(describe(shown[i]) + " overlaps " + describe(shown[j]));
    }
  }
  return faults;
}

// A static text, check box or radio button whose text is wider (or, when
// it wraps, taller) than its control shows cut off.
std::vector<std::string> cutTexts(fw::Dialog& dialog) {
  std::vector<std::string> faults;
  for (const QObject* child : dialog.children()) {
    auto* w = qobject_cast<const QWidget*>(child);
    if (!w || !w->isVisible()) continue;
    if (auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty() && label->pixmap().isNull()) {
      const QRect room = label->contentsRect();
      const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
      const QRect needed = label->fontMetrics().boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                             flags, label->text());
      if (needed.width() > room.width() || (label->wordWrap() && needed.height() > room.height()))
        faults.push_back(describe(w) + " cuts its text");
    } else if ((qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) &&
               !qobject_cast<const QAbstractButton*>(w)->text().isEmpty() && w->sizeHint().width() > w->width()) {
      faults.push_back(describe(w) + " cuts its text");
    }
  }
  return faults;
}

TEST(DialogLayout, EveryTemplateShowsItsTextsWhole) {
  for (int id : fw::compiledDialogIds()) {
    fw::Dialog dialog(nullptr, id);
    dialog.show();
    for (const std::string& fault : cutTexts(dialog)) ADD_FAILURE() << "dialog " << id << ": " << fault;
    dialog.hide();
  }
}

TEST(DialogLayout, EveryTemplateKeepsItsControlsApartAndInside) {
  const std::vector<int> ids = fw::compiledDialogIds();
  ASSERT_GE(ids.size(), 11u);
  for (int id : ids) {
    fw::Dialog dialog(nullptr, id);
    dialog.show();
    for (const std::string& fault : layoutFaults(dialog)) ADD_FAILURE() << "dialog " << id << ": " << fault;
    dialog.hide();
  }
}

// The check itself: each kind of collision is found, and what the rule
// allows is not.
TEST(DialogLayout, CheckFindsCollisionsAndAllowsContainersAndStacks) {
  struct Case {
    const char* controls;
    size_t faults;
  };
  const Case cases[] = {
      {"control 1 button \"A\" 4 4 40 14\ncontrol 2 button \"B\" 30 10 40 14\n", 1},
      {"control 1 combo \"\" 4 4 60 60\ncontrol 2 button \"B\" 4 40 40 14\n", 0},  // the list is not the box
      {"control 1 edit \"\" 80 4 40 12\n", 1},                                     // beyond the right edge
      {"control -1 group \"G\" 2 2 90 40\ncontrol 1 check \"C\" 8 12 60 12\n", 0},
      {"control -1 group \"G\" 2 2 50 40\ncontrol 1 check \"C\" 8 12 60 12\n", 1},  // sticks out of the group
      {"control -1 group \"G\" 2 2 90 40\ncontrol 1 check \"C\" 8 5 60 10\n", 1},   // on the group's title
      {"control -1 group \"G\" 2 2 90 40\ncontrol 1 check \"C\" 8 30 60 12\n", 1},  // on its bottom line
      {"control 1 static \"one\" 4 4 60 10 hidden\ncontrol 2 static \"two\" 4 4 60 10\n", 0},
      {"control -1 panel \"\" 2 2 90 40\ncontrol 1 static \"in\" 4 4 60 10\n", 0},
  };
  for (const Case& c : cases) {
    fw::res::DialogTemplate t;
    ASSERT_FALSE(fw::res::parseDialog(std::string("dialog 59030\ncaption \"T\"\nsize 100 60\n") + c.controls, t));
    fw::addDialogTemplate(t);
    fw::Dialog dialog(nullptr, 59030);
    dialog.show();
    EXPECT_EQ(layoutFaults(dialog).size(), c.faults) << c.controls;
  }
}

}  // namespace
