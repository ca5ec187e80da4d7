// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog window built from one of the program's templates (res/dialog_templates.h):
// every control placed by converting dialog units with the dialog font's base
// units, and addressed by its numeric id as in the templates.
//
// Keyboard rules of the program's dialogs: Escape, the close box and button 2
// end the dialog with "cancel"; Enter, unless a push button has the focus,
// goes to OnOK() (as button 1 does), which each dialog decides on.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <map>

#include "res/dialog_templates.h"

namespace kelvorn {

class TemplateDialog : public QDialog {
  Q_OBJECT

 public:
  TemplateDialog(int template_id, QWidget* parent = nullptr);

  int template_id() const { return template_id_; }

  // The control with this id, or null.
  QWidget* control(int id) const;
  template <class T>
  T* control_as(int id) const {
    return qobject_cast<T*>(control(id));
  }

  QString item_text(int id) const;
  void set_item_text(int id, const QString& text);
  void show_item(int id, bool visible);
  void enable_item(int id, bool enabled);

  // Dialog units to pixels (the font's average character width / 4, height / 8).
  QRect map_dialog_rect(const QRect& units) const;
  QSize base_units() const { return base_units_; }

 protected:
  // Button 1 and the Enter key. The default ends the dialog with "OK".
  virtual void OnOK();
  // Runs once, just before the dialog is first shown.
  virtual void OnInitDialog() {}

  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* create_control(const res::ControlTemplate& c);

  int template_id_;
  QSize base_units_;
  std::map<int, QWidget*> controls_;
  bool initialised_ = false;
};

// The program's icon (icon 128).
QIcon program_icon();

// The property that carries a control's id.
constexpr const char* kControlIdProperty = "controlId";

}  // namespace kelvorn
