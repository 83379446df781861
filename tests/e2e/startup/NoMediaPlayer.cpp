// Preloaded into the program, this stands in for libmpv's mpv_create as it behaves
// where no media player can be started: it returns no handle.
struct mpv_handle;

extern "C" mpv_handle* mpv_create() { return nullptr; }
