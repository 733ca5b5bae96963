// nearmiss: the command line. Everything else is in platform/app's runner.
#include <CLI/CLI.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/app/content_path.h"
#include "platform/app/runner.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Blocks of 256 KiB and more (pictures, decoded files, the driver's buffers) get mappings of
  // their own and go back to the system when freed. Left to itself glibc raises this bound once
  // the first such block is freed and serves later ones from the heap, where what loading let go
  // of stays resident for the rest of the run.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  nm::RunOptions o;
  o.content = nm::defaultContentDir(NEARMISS_DEFAULT_CONTENT);
  CLI::App app{"nearmiss: weave through traffic on a road that never ends"};
  app.add_option("--scene", o.scene, "Start on the scene of this name (tracks are \"1\", \"2\", ...)");
  app.add_option("--scene-index", o.sceneIndex, "Start on the scene at this build index");
  app.add_option("--store", o.store, "Save file (default: $XDG_DATA_HOME/nearmiss/save.db)");
  app.add_option("--content", o.content, "Content folder");
  app.add_option("--seed", o.seed, "Seed of the random source; the same seed and input repeat a run");
  app.add_flag("--headless", o.headless, "No window, GPU or audio device; needs --frames");
  app.add_option("--frames", o.frames, "Stop after this many frames");
  app.add_option("--dt", o.dt, "Length of a headless frame in seconds (default 1/60)");
  app.add_option("--input", o.input, "Scripted input: a JSON array of events");
  app.add_option("--dump", o.dump, "Write the world's state as JSON at exit");
  app.add_option("--screenshot", o.screenshot, "Write the final frame as a PNG");
  app.add_option("--audio-out", o.audioOut, "Write what was heard as a WAV (headless)");
  app.add_flag("--autopilot", o.autopilot, "Let the autopilot drive the player's car");
  app.add_option("--width", o.width, "Window or picture width in pixels");
  app.add_option("--height", o.height, "Window or picture height in pixels");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "nearmiss: %s\n", e.what());
    return 1;
  }
  return nm::runGame(o);
}
