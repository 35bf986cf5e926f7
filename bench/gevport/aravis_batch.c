/* What the batch benchmark asks of libaravis, as one process each, on a GigE Vision device at an
 * address (the device opened directly, without discovery):
 *   aravis_batch ADDRESS tree            the value of every available feature below Root
 *   aravis_batch ADDRESS save FILE       the records a settings file names, read as a save reads
 *                                        them: each feature's selectors set as its record names
 *                                        them (only those that change), then put back; of a
 *                                        register its bytes
 *   aravis_batch ADDRESS get NAME        one feature
 * Prints how many values it read, or the value; exits non-zero when the device cannot be opened. */
#include <arv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static ArvDevice* open_device(const char* address) {
    GError* error = NULL;
    GInetAddress* local = g_inet_address_new_from_string("127.0.0.1");
    GInetAddress* device_address = g_inet_address_new_from_string(address);
    ArvDevice* device = arv_gv_device_new(local, device_address, &error);
    if (error) {
        fprintf(stderr, "aravis_batch: %s\n", error->message);
        g_clear_error(&error);
    }
    g_object_unref(device_address);
    g_object_unref(local);
    return device;
}

static int read_value(ArvGcFeatureNode* feature) {
    GError* error = NULL;
    const char* value = arv_gc_feature_node_get_value_as_string(feature, &error);
    int read = value != NULL && error == NULL;
    g_clear_error(&error);
    return read;
}

/* What a save keeps of a feature: its value, and of a register its bytes, which its text does
 * not hold. */
static int save_value(ArvGcFeatureNode* feature) {
    if (!ARV_IS_GC_REGISTER(feature))
        return read_value(feature);
    GError* error = NULL;
    const guint64 length = arv_gc_register_get_length(ARV_GC_REGISTER(feature), &error);
    int read = error == NULL && length > 0;
    if (read) {
        void* bytes = g_malloc(length);
        arv_gc_register_get(ARV_GC_REGISTER(feature), bytes, length, &error);
        read = error == NULL;
        g_free(bytes);
    }
    g_clear_error(&error);
    return read;
}

static void walk(ArvGc* genicam, const char* name, GHashTable* met, int* values) {
    ArvGcNode* node = arv_gc_get_node(genicam, name);
    if (!node || g_hash_table_contains(met, name))
        return;
    g_hash_table_add(met, (gpointer)name);
    if (ARV_IS_GC_CATEGORY(node)) {
        const GSList* features = arv_gc_category_get_features(ARV_GC_CATEGORY(node));
        for (const GSList* at = features; at; at = at->next)
            walk(genicam, at->data, met, values);
        return;
    }
    if (!ARV_IS_GC_FEATURE_NODE(node) || ARV_IS_GC_COMMAND(node))
        return;
    ArvGcFeatureNode* feature = ARV_GC_FEATURE_NODE(node);
    GError* error = NULL;
    gboolean usable = arv_gc_feature_node_is_implemented(feature, &error) && !error &&
                      arv_gc_feature_node_is_available(feature, &error) && !error &&
                      arv_gc_feature_node_get_actual_access_mode(feature) != ARV_GC_ACCESS_MODE_WO;
    g_clear_error(&error);
    if (usable)
        *values += read_value(feature);
}

/* One selector of a record name and the value it had before the feature's records. */
typedef struct {
    char name[128];
    char saved[128];
    char current[128];
} Selector;

static void set_selector(ArvGc* genicam, Selector* selector, const char* value) {
    if (strcmp(selector->current, value) == 0)
        return;
    ArvGcNode* node = arv_gc_get_node(genicam, selector->name);
    GError* error = NULL;
    if (node && ARV_IS_GC_FEATURE_NODE(node))
        arv_gc_feature_node_set_value_from_string(ARV_GC_FEATURE_NODE(node), value, &error);
    g_clear_error(&error);
    g_strlcpy(selector->current, value, sizeof selector->current);
}

static void put_back(ArvGc* genicam, Selector* selectors, int count) {
    for (int i = 0; i < count; ++i)
        set_selector(genicam, &selectors[i], selectors[i].saved);
}

static int save(ArvGc* genicam, const char* path) {
    FILE* file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "aravis_batch: cannot read %s\n", path);
        return -1;
    }
    char line[4096], feature[256] = "";
    Selector selectors[8];
    int count = 0, values = 0;
    while (fgets(line, sizeof line, file)) {
        char* tab = strchr(line, '\t');
        if (!tab)
            continue;
        *tab = '\0';
        char* bracket = strchr(line, '[');
        char name[256];
        g_strlcpy(name, line, bracket ? (size_t)(bracket - line + 1) : sizeof name);
        if (strcmp(name, feature) != 0) {
            put_back(genicam, selectors, count);
            count = 0;
            g_strlcpy(feature, name, sizeof feature);
        }
        /* "[Selector:Value]" groups: set each as named. */
        int at = 0;
        for (char* group = bracket; group && *group == '[' && at < 8; ++at) {
            char* colon = strchr(group, ':');
            char* close = colon ? strchr(colon, ']') : NULL;
            if (!close)
                break;
            *colon = *close = '\0';
            if (at == count) {
                ArvGcNode* node = arv_gc_get_node(genicam, group + 1);
                GError* error = NULL;
                const char* now =
                    node && ARV_IS_GC_FEATURE_NODE(node)
                        ? arv_gc_feature_node_get_value_as_string(ARV_GC_FEATURE_NODE(node), &error)
                        : NULL;
                g_clear_error(&error);
                g_strlcpy(selectors[at].name, group + 1, sizeof selectors[at].name);
                g_strlcpy(selectors[at].saved, now ? now : "", sizeof selectors[at].saved);
                g_strlcpy(selectors[at].current, selectors[at].saved, sizeof selectors[at].current);
                ++count;
            }
            set_selector(genicam, &selectors[at], colon + 1);
            group = close + 1;
        }
        ArvGcNode* node = arv_gc_get_node(genicam, name);
        if (node && ARV_IS_GC_FEATURE_NODE(node))
            values += save_value(ARV_GC_FEATURE_NODE(node));
    }
    put_back(genicam, selectors, count);
    fclose(file);
    return values;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: aravis_batch ADDRESS tree|save FILE|get NAME\n");
        return 2;
    }
    ArvDevice* device = open_device(argv[1]);
    if (!device)
        return 1;
    ArvGc* genicam = arv_device_get_genicam(device);
    int status = 0;
    if (strcmp(argv[2], "tree") == 0) {
        GHashTable* met = g_hash_table_new(g_str_hash, g_str_equal);
        int values = 0;
        walk(genicam, "Root", met, &values);
        g_hash_table_unref(met);
        printf("%d values\n", values);
    } else if (strcmp(argv[2], "save") == 0 && argc > 3) {
        const int values = save(genicam, argv[3]);
        printf("%d values\n", values);
        status = values < 0;
    } else if (strcmp(argv[2], "get") == 0 && argc > 3) {
        ArvGcNode* node = arv_gc_get_node(genicam, argv[3]);
        GError* error = NULL;
        const char* value = node && ARV_IS_GC_FEATURE_NODE(node)
                                ? arv_gc_feature_node_get_value_as_string(ARV_GC_FEATURE_NODE(node), &error)
                                : NULL;
        printf("%s\n", value ? value : "(none)");
        status = value == NULL || error != NULL;
        g_clear_error(&error);
    } else {
        fprintf(stderr, "aravis_batch: unknown command %s\n", argv[2]);
        status = 2;
    }
    g_object_unref(device);
    return status;
}
