import json
import os

from mlx_audio.tts.generate import generate_audio

plan = json.loads({{PLAN}})
out = {{OUT}}

for line in plan:
    generate_audio(
        text=line["text"],
        model_path={{MODEL}},
        voice=line["voice"],
        file_prefix=os.path.join(out, "seg_%03d" % line["index"]),
        audio_format="wav",
        join_audio=True,
        verbose=False,
    )
    print("voiced", line["index"] + 1, "of", len(plan), flush=True)
