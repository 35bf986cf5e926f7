/* The road with libaravis: open the device at an address, load its description, read
 * DeviceVendorName. Built into the road benchmark, or alone with -DARAVIS_ROAD_MAIN. */
#include <arv.h>
#include <string.h>

int aravis_road(const char* address, char* vendor, size_t size) {
    GError* error = NULL;
    GInetAddress* local = g_inet_address_new_from_string("127.0.0.1");
    GInetAddress* device_address = g_inet_address_new_from_string(address);
    ArvDevice* device = arv_gv_device_new(local, device_address, &error);
    const char* value =
        device ? arv_device_get_string_feature_value(device, "DeviceVendorName", &error) : NULL;
    int ok = value != NULL && error == NULL;
    if (ok)
        g_strlcpy(vendor, value, size);
    g_clear_error(&error);
    if (device)
        g_object_unref(device);
    g_object_unref(device_address);
    g_object_unref(local);
    return ok;
}

#ifdef ARAVIS_ROAD_MAIN
#include <stdio.h>
int main(int argc, char** argv) {
    char vendor[64] = "";
    int ok = aravis_road(argc > 1 ? argv[1] : "127.0.0.1", vendor, sizeof vendor);
    printf("%s\n", ok ? vendor : "failed");
    return ok ? 0 : 1;
}
#endif
