// SPDX-License-Identifier: MIT
// The idle-CPU yardstick: a plain GTK 3 window of the program's size whose only content is a
// label scrolled 2 px to the left every 50 ms inside a 625 x 16 bar, wrapping like the ticker.
#include <gtk/gtk.h>

enum { kBarWidth = 625, kBarHeight = 16, kStep = 2, kIntervalMs = 50 };

static const char kText[] =
    "今日消息：欢迎使用 Corvalen 笔记程序！新建笔记、打开笔记、保存笔记一应俱全，"
    "选中文字即可调整字号和颜色。祝您使用愉快。";

typedef struct {
  GtkWidget *bar, *label;
  int left, width;
} Ticker;

static gboolean Tick(gpointer data) {
  Ticker *ticker = data;
  if (ticker->left <= -ticker->width) ticker->left = kBarWidth;
  ticker->left -= kStep;
  gtk_layout_move(GTK_LAYOUT(ticker->bar), ticker->label, ticker->left, 1);
  return G_SOURCE_CONTINUE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare ticker");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget *fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  // A layout clips its children and does not grow with them, as the ticker's bar does.
  static Ticker ticker;
  ticker.bar = gtk_layout_new(NULL, NULL);
  gtk_widget_set_size_request(ticker.bar, kBarWidth, kBarHeight);
  gtk_fixed_put(GTK_FIXED(fixed), ticker.bar, 7, 376);
  ticker.label = gtk_label_new(kText);
  ticker.left = kBarWidth;
  gtk_layout_put(GTK_LAYOUT(ticker.bar), ticker.label, ticker.left, 1);

  gtk_widget_show_all(window);
  int natural = 0;
  gtk_widget_get_preferred_width(ticker.label, NULL, &natural);
  ticker.width = natural > 0 ? natural : kBarWidth;
  g_timeout_add(kIntervalMs, Tick, &ticker);
  gtk_main();
  return 0;
}
