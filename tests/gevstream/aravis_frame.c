/* One frame of the camera at an address, taken with libaravis: writes its bytes to a file and
 * prints its frame id, width, height and pixel format. A peer to compare the stream with. */
#include <arv.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s <address> <file>\n", argv[0]);
        return 2;
    }
    GError* error = NULL;
    ArvCamera* camera = arv_camera_new(argv[1], &error);
    if (!camera) {
        fprintf(stderr, "%s\n", error ? error->message : "no camera");
        return 1;
    }
    ArvStream* stream = arv_camera_create_stream(camera, NULL, NULL, &error);
    size_t payload = stream ? arv_camera_get_payload(camera, &error) : 0;
    int status = 1;
    if (stream && payload) {
        for (int i = 0; i < 4; i++)
            arv_stream_push_buffer(stream, arv_buffer_new(payload, NULL));
        arv_camera_start_acquisition(camera, &error);
        for (int attempt = 0; attempt < 10 && status; attempt++) {
            ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream, 2000000);
            if (!buffer)
                break;
            if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS) {
                size_t size = 0;
                const void* data = arv_buffer_get_data(buffer, &size);
                FILE* file = fopen(argv[2], "wb");
                if (file && fwrite(data, 1, size, file) == size && fclose(file) == 0) {
                    printf("%llu %d %d 0x%08X\n", (unsigned long long)arv_buffer_get_frame_id(buffer),
                           arv_buffer_get_image_width(buffer), arv_buffer_get_image_height(buffer),
                           (unsigned)arv_buffer_get_image_pixel_format(buffer));
                    status = 0;
                }
            }
            arv_stream_push_buffer(stream, buffer);
        }
        arv_camera_stop_acquisition(camera, NULL);
    }
    if (status)
        fprintf(stderr, "%s\n", error ? error->message : "no complete frame");
    g_clear_error(&error);
    if (stream)
        g_object_unref(stream);
    g_object_unref(camera);
    return status;
}
