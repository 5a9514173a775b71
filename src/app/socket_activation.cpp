// The launcher links libdbus statically, so that a start or a toggle maps no
// shared library beyond libc. libdbus's server side asks systemd for the
// sockets it was started with; a client that never listens gets none, and
// the launcher leaves libsystemd and the libraries it pulls in unloaded.
extern "C" {
int sd_listen_fds(int) { return 0; }
int sd_is_socket(int, int, int, int) { return 0; }
}
