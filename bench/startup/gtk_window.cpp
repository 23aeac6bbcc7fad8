// gtk-window: a GTK 4 hello-world window of the updater's size, the toolkit reference for start-up
// measurements. It runs until it is killed or the window is closed.
#include <gtk/gtk.h>

namespace {
void showWindow(GtkApplication* application, gpointer)
{
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "GTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 627, 335);
  gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("Hello, world"));
  gtk_window_present(GTK_WINDOW(window));
}
} // namespace

int main(int argc, char** argv)
{
  // Not unique: a second copy must not hand over to a running one between measured runs.
  GtkApplication* application = gtk_application_new("kelo.bench.GtkWindow", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(showWindow), nullptr);
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}
