# Sourced by the benchmark scripts that need Aravis's fake camera on 127.0.0.1.
# start_fake_camera SERIAL: waits until the machine's one place for a fake camera is free (the
# lock the tests take too: it always listens on 127.0.0.1:3956), starts one with that serial
# number, and stops it by its process id when the script ends.
start_fake_camera() {
    exec 9>/tmp/lxgenicam-fake-gv-camera.lock
    flock 9
    arv-fake-gv-camera-0.8 -i 127.0.0.1 -s "$1" >/dev/null 2>&1 &
    fake_camera=$!
    trap 'kill "$fake_camera" 2>/dev/null || true; wait "$fake_camera" 2>/dev/null || true' EXIT
    sleep 1
}
