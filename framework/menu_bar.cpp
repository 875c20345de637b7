/*
 * Turns a menu description into GTK widgets for one window and carries out what the user chooses.
 * install_menu_bar replaces the window's bar, and build_submenu and build_entry call each other to
 * follow the nesting. Each item except submenus and separators gets its own heap-allocated
 * ItemAction, tied to its "activate" signal. When the item is chosen, menu_item_activate uses that
 * action either to run a predefined operation on the window or to report the item's id to the
 * app's menu handlers.
 */
#include <variant>

#include "framework/accelerator.h"
#include "framework/loop_state.h"
#include "framework/mnemonic.h"
#include "framework/window_state.h"

namespace sash::detail {
namespace {

// What one menu item of one window does when chosen.
struct ItemAction {
  // Weak, because the window's own widgets hold the action; a strong pointer would make a cycle
  // that keeps the window state alive.
  std::weak_ptr<WindowState> window;
  std::string id;
  // Decides which fields count: when set, the id is left empty and ignored; when absent, the id is
  // reported to the handlers.
  std::optional<PredefinedMenuItem::Kind> predefined;
  AboutMetadata about;
};

// GLib calls this when the signal connection's closure goes away, which is what ends the action's
// life.
void free_action(gpointer data, GClosure*) {
  delete static_cast<ItemAction*>(data);
}

// Any response, including closing the dialog, destroys it; GTK would not do so by itself.
void about_dialog_response(GtkDialog* dialog, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void show_about(GtkWindow* parent, const AboutMetadata& about) {
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* box = GTK_ABOUT_DIALOG(dialog);
  // Only what the metadata gives: no logo, website or credits of GTK's own.
  gtk_about_dialog_set_logo_icon_name(box, nullptr);
  // An absent name is set as empty text, since GTK would otherwise show the application's name.
  gtk_about_dialog_set_program_name(box, about.name.value_or("").c_str());
  if (about.version) {
    gtk_about_dialog_set_version(box, about.version->c_str());
  }
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(about_dialog_response), nullptr);
  gtk_widget_show(dialog);
}

void run_predefined(WindowState& window, const ItemAction& action) {
  using Kind = PredefinedMenuItem::Kind;
  GtkWindow* gtk_window = window.window;
  // The caller has made sure that predefined holds a value and that the window is not destroyed.
  // Editing commands go to the web view, the others to the GTK window or the app.
  switch (*action.predefined) {
    case Kind::CloseWindow:
      // Takes the same path as the user's close button, so a delete-event handler can still step
      // in.
      gtk_window_close(gtk_window);
      break;
    case Kind::Quit:
      request_exit(*window.app);
      break;
    case Kind::Undo:
      webkit_web_view_execute_editing_command(window.webview, WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case Kind::Redo:
      webkit_web_view_execute_editing_command(window.webview, WEBKIT_EDITING_COMMAND_REDO);
      break;
    case Kind::Cut:
      webkit_web_view_execute_editing_command(window.webview, WEBKIT_EDITING_COMMAND_CUT);
      break;
    case Kind::Copy:
      webkit_web_view_execute_editing_command(window.webview, WEBKIT_EDITING_COMMAND_COPY);
      break;
    case Kind::Paste:
      webkit_web_view_execute_editing_command(window.webview, WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case Kind::SelectAll:
      webkit_web_view_execute_editing_command(window.webview, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case Kind::Fullscreen: {
      // A window that is not realized has no GdkWindow yet; it counts as not fullscreen, so the
      // toggle makes it fullscreen.
      GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(gtk_window));
      const bool fullscreen =
          surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
      fullscreen ? gtk_window_unfullscreen(gtk_window) : gtk_window_fullscreen(gtk_window);
      break;
    }
    case Kind::Minimize:
      gtk_window_iconify(gtk_window);
      break;
    case Kind::Maximize:
      gtk_window_is_maximized(gtk_window) ? gtk_window_unmaximize(gtk_window)
                                          : gtk_window_maximize(gtk_window);
      break;
    case Kind::About:
      show_about(gtk_window, action.about);
      break;
    case Kind::Separator:
      break;
  }
}

void menu_item_activate(GtkMenuItem*, gpointer data) {
  guarded([data] {
    const ItemAction& action = *static_cast<ItemAction*>(data);
    // The lock holds a strong reference for the whole callback, so the state stays valid even if a
    // handler closes the window.
    std::shared_ptr<WindowState> window = action.window.lock();
    if (!window || window->destroyed) {
      return;
    }
    if (action.predefined) {
      run_predefined(*window, action);
      return;
    }
    // Copies: a handler may replace the menu, and with it this item.
    std::shared_ptr<AppState> app = window->app;
    const MenuEvent event{action.id};
    App handle = app->handle();
    for (const MenuEventHandler& handler : app->config.menu_handlers) {
      handler(handle, event);
    }
  });
}

void connect_action(GtkWidget* item, ItemAction action) {
  // Ownership of the new action passes to the connection, with free_action as its destroy
  // notification.
  g_signal_connect_data(item, "activate", G_CALLBACK(menu_item_activate),
                        new ItemAction(std::move(action)), free_action, GConnectFlags{});
}

// Declared ahead because build_submenu needs it for its children, which may be submenus
// themselves.
GtkWidget* build_entry(WindowState& window, const MenuEntry& entry);

GtkWidget* build_submenu(WindowState& window, const Submenu& submenu) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(submenu.text()).c_str());
  GtkWidget* menu = gtk_menu_new();
  // Gives the menu the window's own group, the same one build_entry registers item accelerators
  // in.
  gtk_menu_set_accel_group(GTK_MENU(menu), window.accelerators.get());
  for (const MenuEntry& child : submenu.items()) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_entry(window, child));
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_widget_set_sensitive(item, submenu.enabled());
  return item;
}

GtkWidget* build_entry(WindowState& window, const MenuEntry& entry) {
  if (const auto* submenu = std::get_if<Submenu>(&entry)) {
    return build_submenu(window, *submenu);
  }
  if (const auto* predefined = std::get_if<PredefinedMenuItem>(&entry)) {
    // A separator cannot be chosen, so it gets no label and no action.
    if (predefined->kind() == PredefinedMenuItem::Kind::Separator) {
      return gtk_separator_menu_item_new();
    }
    GtkWidget* item =
        gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(predefined->text()).c_str());
    connect_action(item, ItemAction{window.self, "", predefined->kind(), predefined->about()});
    return item;
  }
  const auto& own = std::get<MenuItem>(entry);
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(gtk_mnemonic_label(own.text()).c_str());
  gtk_widget_set_sensitive(item, own.enabled());
  if (own.accelerator()) {
    // A text that does not parse skips only the shortcut; the item is still built and can be
    // clicked.
    if (std::optional<Accelerator> accel = parse_accelerator(*own.accelerator())) {
      // The shortcut emits "activate" just as a click does, so both end in menu_item_activate.
      gtk_widget_add_accelerator(item, "activate", window.accelerators.get(), accel->key,
                                 accel->modifiers, GTK_ACCEL_VISIBLE);
    }
  }
  connect_action(item, ItemAction{window.self, own.id(), std::nullopt, {}});
  return item;
}

}  // namespace

void install_menu_bar(WindowState& window, const std::optional<Menu>& menu) {
  if (window.destroyed) {
    return;
  }
  // The old bar goes first, even when no new menu follows. The pointer is cleared so that a later
  // call does not destroy the same widget twice.
  if (window.menu_bar != nullptr) {
    gtk_widget_destroy(window.menu_bar);
    window.menu_bar = nullptr;
  }
  if (!menu) {
    return;
  }
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& submenu : menu->submenus()) {
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), build_submenu(window, submenu));
  }
  gtk_box_pack_start(window.layout, bar, FALSE, FALSE, 0);
  // Packing puts the bar after the existing children, so it is moved to index 0, above the rest of
  // the window's content.
  gtk_box_reorder_child(window.layout, bar, 0);
  gtk_widget_show_all(bar);
  window.menu_bar = bar;
}

}  // namespace sash::detail
