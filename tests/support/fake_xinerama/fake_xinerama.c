/* Stands in for libXinerama.so.1 so that Wine, run on a display without RandR, sees the monitors
   listed in KX_FAKE_XINERAMA ("WxH+X+Y,WxH+X+Y,..."; default: 1280x1024 at (0, 0) and 1024x768
   at (1280, 0)). Xvfb places all its Xinerama screens at (0, 0), so it cannot show a side-by-side
   layout by itself. */
#include <stdio.h>
#include <stdlib.h>

typedef struct {
  int screen_number;
  short x_org;
  short y_org;
  short width;
  short height;
} XineramaScreenInfo;

typedef struct _XDisplay Display;

static const char* layout(void) {
  const char* text = getenv("KX_FAKE_XINERAMA");
  return text && *text ? text : "1280x1024+0+0,1024x768+1280+0";
}

int XineramaQueryExtension(Display* display, int* event_base, int* error_base) {
  (void)display;
  *event_base = 0;
  *error_base = 0;
  return 1;
}

int XineramaQueryVersion(Display* display, int* major, int* minor) {
  (void)display;
  *major = 1;
  *minor = 1;
  return 1;
}

int XineramaIsActive(Display* display) {
  (void)display;
  return 1;
}

/* Freed by the caller with XFree, which is free(). */
XineramaScreenInfo* XineramaQueryScreens(Display* display, int* number) {
  (void)display;
  const char* text = layout();
  int count = 1;
  for (const char* c = text; *c; ++c) count += *c == ',';
  XineramaScreenInfo* screens = calloc((size_t)count, sizeof *screens);
  if (!screens) {
    *number = 0;
    return NULL;
  }
  int found = 0;
  while (found < count) {
    int width, height, x, y, used = 0;
    if (sscanf(text, "%dx%d+%d+%d%n", &width, &height, &x, &y, &used) != 4) break;
    screens[found] = (XineramaScreenInfo){found, (short)x, (short)y, (short)width, (short)height};
    ++found;
    text += used;
    if (*text != ',') break;
    ++text;
  }
  *number = found;
  return screens;
}
