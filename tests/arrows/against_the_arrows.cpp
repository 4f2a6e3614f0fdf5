// Compiled against one folder's view of the source tree, with an include that its arrows do not
// allow (SELFVIEW_FORBIDDEN_INCLUDE): the build of this file must fail at that include.
#include SELFVIEW_FORBIDDEN_INCLUDE
