// Following the desktop that receives user input, so that pointer and mouse calls also work while
// another desktop (a secure one, say) is shown.
#pragma once

// Makes the desktop that receives input the calling thread's desktop, as far as the process's
// rights allow; on failure the thread keeps its desktop. The thread must own no windows or hooks.
// Handles are not piled up: a desktop opened and not needed is closed at once, and one that
// replaced an earlier switch's closes the earlier one.
void attachToInputDesktop();
