import copy
import json
import os
import time

import torch
from vibevoice.modular.modeling_vibevoice_streaming_inference import (
    VibeVoiceStreamingForConditionalGenerationInference,
)
from vibevoice.processor.vibevoice_streaming_processor import VibeVoiceStreamingProcessor
from transformers.cache_utils import DynamicCache
from transformers.modeling_outputs import BaseModelOutputWithPast

plan = json.loads({{PLAN}})
out = {{OUT}}
presets = {{PRESETS}}
model_id = {{MODEL}}

device = "cuda" if torch.cuda.is_available() else "cpu"
dtype = torch.bfloat16 if device == "cuda" else torch.float32
print("loading", model_id, "on", device, flush=True)

processor = VibeVoiceStreamingProcessor.from_pretrained(model_id)
model = VibeVoiceStreamingForConditionalGenerationInference.from_pretrained(
    model_id, torch_dtype=dtype, device_map=device, attn_implementation="sdpa"
)
model.eval()
model.set_ddpm_inference_steps(num_steps=5)

prompts = {}


def prompt_of(voice):
    if voice not in prompts:
        with torch.serialization.safe_globals([BaseModelOutputWithPast, DynamicCache]):
            prompts[voice] = torch.load(
                os.path.join(presets, voice + ".pt"), map_location=device, weights_only=True
            )
    return prompts[voice]


for line in plan:
    started = time.time()
    voice = line["voice"] or "en-Carter_man"
    cached = prompt_of(voice)
    text = line["text"].replace("\u2019", "'").replace("\u201c", '"').replace("\u201d", '"')
    inputs = processor.process_input_with_cached_prompt(
        text=text, cached_prompt=cached, padding=True, return_tensors="pt", return_attention_mask=True
    )
    for key, value in inputs.items():
        if torch.is_tensor(value):
            inputs[key] = value.to(device)
    outputs = model.generate(
        **inputs,
        max_new_tokens=None,
        cfg_scale=1.5,
        tokenizer=processor.tokenizer,
        generation_config={"do_sample": False},
        verbose=False,
        all_prefilled_outputs=copy.deepcopy(cached),
    )
    if not outputs.speech_outputs or outputs.speech_outputs[0] is None:
        raise SystemExit("no audio for line %d" % (line["index"] + 1))
    processor.save_audio(
        outputs.speech_outputs[0], output_path=os.path.join(out, "seg_%03d.wav" % line["index"])
    )
    print(
        "voiced", line["index"] + 1, "of", len(plan), "in %.0fs" % (time.time() - started),
        flush=True,
    )
