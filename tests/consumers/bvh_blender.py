# Imports a BVH file with Blender's own importer and prints one JSON line:
# the bone names, the action's frame range and the scene's frames per second.
# Run: blender -b --factory-startup --python bvh_blender.py -- <file>
import builtins
import json
import sys

# Blender 3.4's importer opens the file with mode "rU", which Python 3.11
# refuses; "U" has meant nothing since Python 3.
_open = builtins.open


def _open_without_u(file, mode="r", *args, **kwargs):
    if isinstance(mode, str):
        mode = mode.replace("U", "")
    return _open(file, mode, *args, **kwargs)


builtins.open = _open_without_u

import bpy  # noqa: E402

path = sys.argv[sys.argv.index("--") + 1]
result = bpy.ops.import_anim.bvh(filepath=path, update_scene_fps=True, update_scene_duration=True)
armature = next(o for o in bpy.context.scene.objects if o.type == "ARMATURE")
action = armature.animation_data.action if armature.animation_data else None
render = bpy.context.scene.render
print(json.dumps({
    "result": sorted(result),
    "bones": [bone.name for bone in armature.data.bones],
    "frameRange": list(action.frame_range) if action else [],
    "fps": render.fps / render.fps_base,
}))
