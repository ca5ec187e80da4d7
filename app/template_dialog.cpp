// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "app/layout_picture_widget.h"
#include "app/translations.h"
#include "res/resource.h"

// The icon lives in a resource file linked from a static library: register it
// before first use.
static void init_program_resources() { Q_INIT_RESOURCE(kelvorn); }

namespace kelvorn {
namespace {

// The templates name the Windows dialog face; here the desktop's own user
// interface font takes its place, so dialogs scale with the user's font.
QFont dialog_font() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

QSize font_base_units(const QFont& font) {
  const QFontMetrics fm(font);
  const int width52 = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(width52 / 26 + 1) / 2, fm.height()};
}

int mul_div(int value, int mul, int div) { return (value * mul + div / 2) / div; }

Qt::Alignment text_alignment(unsigned style) {
  Qt::Alignment h = Qt::AlignLeft;
  if (style & res::kCentre) h = Qt::AlignHCenter;
  if (style & res::kRight) h = Qt::AlignRight;
  return h | Qt::AlignTop;
}

}  // namespace

QIcon program_icon() {
  static const bool registered = (init_program_resources(), true);
  (void)registered;
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QStringLiteral(":/kelvorn/icon128-%1.png").arg(size));
  return icon;
}

TemplateDialog::TemplateDialog(int template_id, QWidget* parent) : QDialog(parent), template_id_(template_id) {
  const res::DialogTemplate& t = res::dialog_template(template_id);
  setFont(dialog_font());
  base_units_ = font_base_units(font());
  setWindowTitle(shown(t.caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(map_dialog_rect(QRect(0, 0, t.cx, t.cy)).size());
  for (const res::ControlTemplate& c : t.controls) {
    QWidget* w = create_control(c);
    if (c.id != res::IDC_STATIC) controls_[c.id] = w;
  }
}

QWidget* TemplateDialog::create_control(const res::ControlTemplate& c) {
  using K = res::ControlKind;
  // What an edit box or a list holds is the user's; captions and buttons are the program's texts.
  const QString text = shown(c.text);
  QWidget* w = nullptr;
  switch (c.kind) {
    case K::PushButton:
    case K::DefPushButton: {
      auto* button = new QPushButton(text, this);
      // Enter goes to the dialog, which presses a focused button or runs OnOK;
      // Space presses the focused button.
      button->setAutoDefault(false);
      button->setDefault(c.kind == K::DefPushButton);
      w = button;
      break;
    }
    case K::Static: {
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(text_alignment(c.style));
      label->setWordWrap(c.style & res::kWordWrap);
      w = label;
      break;
    }
    case K::Icon: {
      auto* label = new QLabel(this);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = label;
      break;
    }
    case K::ComboList: {
      auto* combo = new QComboBox(this);
      combo->setEditable(false);
      for (const std::string& item : c.items) combo->addItem(QString::fromStdString(item));
      combo->setCurrentIndex(-1);
      w = combo;
      break;
    }
    case K::Edit: {
      auto* edit = new QLineEdit(this);
      edit->setReadOnly(c.style & res::kReadOnly);
      if (c.style & res::kNumber)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      w = edit;
      break;
    }
    case K::CheckBox:
      w = new QCheckBox(text, this);
      break;
    case K::LayoutPicture:
      w = new LayoutPictureWidget(this);
      break;
  }
  QRect r = map_dialog_rect(QRect(c.x, c.y, c.cx, c.cy));
  // A drop-down list's template height is that of its open list; the closed box
  // is as high as its font needs.
  if (c.kind == K::ComboList) r.setHeight(w->sizeHint().height());
  // An icon control takes the size of a standard icon, whatever the template says.
  if (c.kind == K::Icon) {
    r.setSize(QSize(32, 32));
    static_cast<QLabel*>(w)->setPixmap(program_icon().pixmap(32, 32));
  }
  // Texts are never cut: a caption or check box whose text is wider in this
  // font than in the template's grows to the right, within the dialog.
  if ((c.kind == K::Static && !(c.style & (res::kCentre | res::kRight))) || c.kind == K::CheckBox) {
    const int room = width() - r.x();
    r.setWidth(std::min(room, std::max(r.width(), w->sizeHint().width())));
  }
  w->setGeometry(r);
  if (c.id != res::IDC_STATIC) {
    w->setProperty(kControlIdProperty, c.id);
    w->setObjectName(QStringLiteral("control%1").arg(c.id));
  }
  if (c.style & res::kHidden) w->setVisible(false);
  if (c.style & res::kDisabled) w->setEnabled(false);
  if (c.id == res::IDOK) connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this, [this] { OnOK(); });
  if (c.id == res::IDCANCEL) connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this, &QDialog::reject);
  return w;
}

QWidget* TemplateDialog::control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QString TemplateDialog::item_text(int id) const {
  QWidget* w = control(id);
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    // The text as shown: without the mnemonic's marker ("E&xit" is "Exit").
    QString text = button->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  return {};
}

void TemplateDialog::set_item_text(int id, const QString& text) {
  QWidget* w = control(id);
  // An edit box shows what it is given; a caption or a button the program's text in the user's language.
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(shown(text.toStdString()));
  else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(shown(text.toStdString()));
}

void TemplateDialog::show_item(int id, bool visible) {
  if (QWidget* w = control(id)) w->setVisible(visible);
}

void TemplateDialog::enable_item(int id, bool enabled) {
  if (QWidget* w = control(id)) w->setEnabled(enabled);
}

QRect TemplateDialog::map_dialog_rect(const QRect& units) const {
  const int bx = base_units_.width(), by = base_units_.height();
  return QRect(mul_div(units.x(), bx, 4), mul_div(units.y(), by, 8), mul_div(units.width(), bx, 4),
               mul_div(units.height(), by, 8));
}

void TemplateDialog::OnOK() { accept(); }

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    event->accept();
    // Enter on a focused push button presses it, as on the desktop; anywhere
    // else it goes to OnOK().
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button && button->isVisible() && button->isEnabled()) {
      button->click();
      return;
    }
    OnOK();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TemplateDialog::showEvent(QShowEvent* event) {
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

}  // namespace kelvorn
