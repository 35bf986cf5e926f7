/* Loads a description with Aravis over the pattern memory and prints every feature under Root, in
 * the format of engine_dump.cpp:  name <TAB> kind <TAB> access <TAB> value (or "error") <TAB> range
 * Options as there: --ranges adds the bounds ("E" where Aravis reports an error); node names after
 * the file print those nodes (helpers outside the categories too) instead of the tree. */
#include <arv.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

typedef struct {
    ArvDevice parent_instance;
} PatternDevice;
typedef struct {
    ArvDeviceClass parent_class;
} PatternDeviceClass;

G_DEFINE_TYPE(PatternDevice, pattern_device, ARV_TYPE_DEVICE)

static guint8 pattern_byte(guint64 address) {
    guint64 h = address * 0x9E3779B97F4A7C15ull;
    return (guint8)((h ^ (h >> 29)) >> 24);
}

static gboolean pattern_read_memory(ArvDevice* device, guint64 address, guint32 size, void* buffer,
                                    GError** error) {
    (void)device;
    (void)error;
    for (guint32 i = 0; i < size; i++)
        ((guint8*)buffer)[i] = pattern_byte(address + i);
    return TRUE;
}

static gboolean pattern_write_memory(ArvDevice* device, guint64 address, guint32 size, void* buffer,
                                     GError** error) {
    (void)device, (void)address, (void)size, (void)buffer, (void)error;
    return TRUE;
}

static void pattern_device_init(PatternDevice* self) {
    (void)self;
}

static void pattern_device_class_init(PatternDeviceClass* klass) {
    ArvDeviceClass* device_class = ARV_DEVICE_CLASS(klass);
    device_class->read_memory = pattern_read_memory;
    device_class->write_memory = pattern_write_memory;
}

static gboolean ranges = FALSE;

/* One bound as text, "E" when Aravis reports an error. */
static void integer_bound(char* text, size_t size, gint64 value, GError** error) {
    if (*error)
        snprintf(text, size, "E");
    else
        snprintf(text, size, "%" PRId64, (int64_t)value);
    g_clear_error(error);
}

static void float_bound(char* text, size_t size, double value, GError** error) {
    if (*error)
        snprintf(text, size, "E");
    else
        snprintf(text, size, "%.9g", value);
    g_clear_error(error);
}

static void integer_range(ArvGcInteger* integer, char* text, size_t size) {
    GError* error = NULL;
    char min[32], max[32], inc[32];
    integer_bound(min, sizeof min, arv_gc_integer_get_min(integer, &error), &error);
    integer_bound(max, sizeof max, arv_gc_integer_get_max(integer, &error), &error);
    integer_bound(inc, sizeof inc, arv_gc_integer_get_inc(integer, &error), &error);
    snprintf(text, size, "%s..%s/%s", min, max, inc);
}

static void float_range(ArvGcFloat* floating, char* text, size_t size) {
    GError* error = NULL;
    char min[40], max[40];
    float_bound(min, sizeof min, arv_gc_float_get_min(floating, &error), &error);
    float_bound(max, sizeof max, arv_gc_float_get_max(floating, &error), &error);
    snprintf(text, size, "%s..%s", min, max);
}

static void clean(char* text) {
    for (; *text; text++)
        if (*text == '\t' || *text == '\n' || *text == '\r')
            *text = ' ';
}

/* A register's length and its bytes in hex; long registers by length only, as in engine_dump.cpp. */
#define MAX_HEX_LENGTH 256
static void register_hex(ArvGcRegister* reg, char* text, size_t size) {
    GError* error = NULL;
    guint64 length = arv_gc_register_get_length(reg, &error);
    if (error) {
        g_clear_error(&error);
        snprintf(text, size, "error");
        return;
    }
    int used = snprintf(text, size, "%" G_GUINT64_FORMAT ":", length);
    if (length > MAX_HEX_LENGTH) {
        snprintf(text + used, size - used, "...");
        return;
    }
    guint8 bytes[MAX_HEX_LENGTH];
    arv_gc_register_get(reg, bytes, length, &error);
    if (error) {
        g_clear_error(&error);
        snprintf(text, size, "error");
        return;
    }
    for (guint64 i = 0; i < length; i++)
        used += snprintf(text + used, size - used, "%02x", bytes[i]);
}

static void dump(ArvGcNode* node) {
    ArvGcFeatureNode* feature = ARV_GC_FEATURE_NODE(node);
    GError* error = NULL;
    const char* access = "??";
    gboolean implemented = arv_gc_feature_node_is_implemented(feature, &error);
    g_clear_error(&error);
    gboolean available = arv_gc_feature_node_is_available(feature, &error);
    g_clear_error(&error);
    /* Aravis keeps the lock apart from its access mode; a locked node is not writable. */
    gboolean locked = arv_gc_feature_node_is_locked(feature, &error);
    g_clear_error(&error);
    if (!implemented)
        access = "NI";
    else if (!available)
        access = "NA";
    else
        switch (arv_gc_feature_node_get_actual_access_mode(feature)) {
            case ARV_GC_ACCESS_MODE_RO:
                access = "RO";
                break;
            case ARV_GC_ACCESS_MODE_WO:
                access = locked ? "NA" : "WO";
                break;
            case ARV_GC_ACCESS_MODE_RW:
                access = locked ? "RO" : "RW";
                break;
            default:
                access = "??";
                break;
        }
    gboolean readable = strcmp(access, "RO") == 0 || strcmp(access, "RW") == 0;
    const char* kind = "other";
    char value[4096] = "";
    char range[128] = "";
    if (ARV_IS_GC_ENUMERATION(node)) {
        kind = "enumeration";
        if (readable) {
            const char* text = arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(node), &error);
            snprintf(value, sizeof value, "%s", error || !text ? "error" : text);
        }
    } else if (ARV_IS_GC_BOOLEAN(node)) {
        kind = "boolean";
        if (readable) {
            gboolean v = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), &error);
            snprintf(value, sizeof value, "%s", error ? "error" : v ? "1" : "0");
        }
    } else if (ARV_IS_GC_COMMAND(node)) {
        kind = "command";
    } else if (ARV_IS_GC_INTEGER(node)) {
        kind = "integer";
        if (readable) {
            if (ranges)
                integer_range(ARV_GC_INTEGER(node), range, sizeof range);
            gint64 v = arv_gc_integer_get_value(ARV_GC_INTEGER(node), &error);
            if (error)
                snprintf(value, sizeof value, "error");
            else
                snprintf(value, sizeof value, "%" PRId64, (int64_t)v);
        }
    } else if (ARV_IS_GC_FLOAT(node)) {
        kind = "float";
        if (readable) {
            if (ranges)
                float_range(ARV_GC_FLOAT(node), range, sizeof range);
            double v = arv_gc_float_get_value(ARV_GC_FLOAT(node), &error);
            if (error)
                snprintf(value, sizeof value, "error");
            else
                snprintf(value, sizeof value, "%.9g", v);
        }
    } else if (ARV_IS_GC_STRING(node)) {
        kind = "string";
        if (readable) {
            const char* text = arv_gc_string_get_value(ARV_GC_STRING(node), &error);
            snprintf(value, sizeof value, "%s", error || !text ? "error" : text);
        }
    } else if (ARV_IS_GC_REGISTER(node)) {
        kind = "register";
        if (readable)
            register_hex(ARV_GC_REGISTER(node), value, sizeof value);
    }
    g_clear_error(&error);
    clean(value);
    printf("%s\t%s\t%s\t%s\t%s\n", arv_gc_feature_node_get_name(feature), kind, access, value, range);
}

int main(int argc, char** argv) {
    int first = 1;
    if (first < argc && strcmp(argv[first], "--ranges") == 0) {
        ranges = TRUE;
        first++;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: %s [--ranges] <description.xml> [node...]\n", argv[0]);
        return 2;
    }
    const char* file = argv[first];
    gchar* xml = NULL;
    gsize size = 0;
    if (!g_file_get_contents(file, &xml, &size, NULL)) {
        fprintf(stderr, "%s: cannot read\n", file);
        return 1;
    }
    ArvDevice* device = g_object_new(pattern_device_get_type(), NULL);
    ArvGc* genicam = arv_gc_new(device, xml, size);
    if (!genicam) {
        fprintf(stderr, "%s: does not load\n", file);
        return 1;
    }
    /* Named nodes (any feature node, also helpers outside the categories) instead of the tree. */
    for (int i = first + 1; i < argc; i++) {
        ArvGcNode* node = arv_gc_get_node(genicam, argv[i]);
        if (node && ARV_IS_GC_FEATURE_NODE(node))
            dump(node);
        else
            printf("%s\t-\tabsent\t\t\n", argv[i]);
    }
    if (first + 1 < argc) {
        g_object_unref(genicam);
        g_object_unref(device);
        g_free(xml);
        return 0;
    }
    GHashTable* seen = g_hash_table_new(g_str_hash, g_str_equal);
    GPtrArray* stack = g_ptr_array_new();
    g_ptr_array_add(stack, (gpointer) "Root");
    g_hash_table_add(seen, (gpointer) "Root");
    while (stack->len > 0) {
        const char* name = g_ptr_array_remove_index(stack, stack->len - 1);
        ArvGcNode* node = arv_gc_get_node(genicam, name);
        if (!node)
            continue;
        if (!ARV_IS_GC_CATEGORY(node)) {
            if (ARV_IS_GC_FEATURE_NODE(node))
                dump(node);
            continue;
        }
        for (const GSList* item = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); item;
             item = item->next) {
            if (!g_hash_table_contains(seen, item->data)) {
                g_hash_table_add(seen, item->data);
                g_ptr_array_add(stack, item->data);
            }
        }
    }
    g_ptr_array_free(stack, TRUE);
    g_hash_table_destroy(seen);
    g_object_unref(genicam);
    g_object_unref(device);
    g_free(xml);
    return 0;
}
