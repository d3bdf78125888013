// three.js's built-in materials, as its WebGLRenderer assembles their programs, on WebGL 1 and 2: lights
// with shadows, fog, skinning, morphs and instancing, each material plain, morphed, skinned and instanced.
// Prints, for each version, the shaders that did not compile by material, stage and first error, and the
// programs that did not link. three.js is copied beside this file by the test (see cmake/three.env).
const THREE = require('./three.js');

function materials() {
    const map = new THREE.DataTexture(new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255,
                                                      255, 255]), 2, 2);
    map.needsUpdate = true;
    return [
        new THREE.MeshBasicMaterial({ map }),
        new THREE.MeshLambertMaterial({ map, emissive: 0x101010 }),
        new THREE.MeshPhongMaterial({ map, specularMap: map, normalMap: map }),
        new THREE.MeshToonMaterial({ map }),
        new THREE.MeshStandardMaterial({ map, roughnessMap: map, metalnessMap: map, normalMap: map,
                                         aoMap: map, envMap: map }),
        new THREE.MeshPhysicalMaterial({ clearcoat: 1, sheen: 1, iridescence: 1, transmission: 0.5,
                                         anisotropy: 0.5, thickness: 1 }),
        new THREE.MeshNormalMaterial(),
        new THREE.MeshMatcapMaterial({ matcap: map }),
        // The depth and distance materials also draw the shadow maps.
        new THREE.MeshDepthMaterial(),
        new THREE.ShadowMaterial(),
    ];
}

// A box with skin weights, and with two morph targets if asked.
function geometry(morphs) {
    const made = new THREE.BoxGeometry(1, 1, 1, 2, 2, 2);
    const count = made.attributes.position.count;
    const positions = made.attributes.position.array;
    if (morphs) {
        made.morphAttributes.position = [new THREE.Float32BufferAttribute(positions.map(v => v * 1.2), 3),
                                         new THREE.Float32BufferAttribute(positions.map(v => v * 0.8), 3)];
        made.morphAttributes.normal = [made.attributes.normal.clone(), made.attributes.normal.clone()];
    }
    made.setAttribute('skinIndex', new THREE.Uint16BufferAttribute(new Array(count * 4).fill(0), 4));
    made.setAttribute('skinWeight', new THREE.Float32BufferAttribute(new Array(count * 4).fill(0.25), 4));
    return made;
}

function scene() {
    const made = new THREE.Scene();
    made.fog = new THREE.Fog(0x202020, 1, 20);
    made.add(new THREE.AmbientLight(0x404040), new THREE.HemisphereLight(0xffffff, 0x444444, 0.5));
    for (const light of [new THREE.DirectionalLight(0xffffff, 1), new THREE.PointLight(0xffffff, 1, 10),
                         new THREE.SpotLight(0xffffff, 1, 10, 0.5)]) {
        light.position.set(2, 3, 4);
        light.castShadow = true;
        made.add(light);
    }
    const shape = geometry(false);
    const morphShape = geometry(true);
    const bone = new THREE.Bone();
    let x = -3;
    for (const material of materials()) {
        const plain = new THREE.Mesh(shape, material);
        const morphed = new THREE.Mesh(morphShape, material);
        morphed.morphTargetInfluences = [0.5, 0.25];
        const skinned = new THREE.SkinnedMesh(shape, material);
        skinned.add(bone);
        skinned.bind(new THREE.Skeleton([bone]));
        const instanced = new THREE.InstancedMesh(shape, material, 3);
        for (const mesh of [plain, morphed, skinned, instanced]) {
            mesh.castShadow = mesh.receiveShadow = true;
            mesh.position.x = (x += 0.2);
            made.add(mesh);
        }
    }
    const points = new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(0, 0, 0), new THREE.Vector3(1, 1, 0)]);
    made.add(new THREE.Points(points, new THREE.PointsMaterial({ size: 2 })));
    made.add(new THREE.Line(points, new THREE.LineBasicMaterial()));
    const dashed = new THREE.Line(points, new THREE.LineDashedMaterial());
    dashed.computeLineDistances();
    made.add(dashed);
    made.add(new THREE.Sprite(new THREE.SpriteMaterial()));
    return made;
}

for (const version of ['webgl', 'webgl2']) {
    const canvas = new Velto.Canvas({ style: { width: 32, height: 32 } });
    const context = canvas.getContext(version);
    // three.js listens for context loss on the canvas it is given.
    const element = { width: 32, height: 32, style: {}, addEventListener() {}, removeEventListener() {} };
    const renderer = new THREE.WebGLRenderer({ canvas: element, context });
    renderer.shadowMap.enabled = true;
    const failed = new Set();
    renderer.debug.onShaderError = (gl, program, ...shaders) => {
        let compiled = true;
        for (const shader of shaders.filter(shader => !gl.getShaderParameter(shader, gl.COMPILE_STATUS))) {
            compiled = false;
            const material = gl.getShaderSource(shader).match(/#define SHADER_TYPE (\w+)/)[1];
            const stage = gl.getShaderParameter(shader, gl.SHADER_TYPE) === gl.VERTEX_SHADER ? 'vertex' : 'fragment';
            failed.add(`${material} ${stage}: ${gl.getShaderInfoLog(shader).split('\n')[0].replace(/0:\d+/, '0:L')}`);
        }
        if (compiled)
            failed.add('not linked: ' + gl.getProgramInfoLog(program).trim());
    };
    const camera = new THREE.PerspectiveCamera(60, 1, 0.1, 50);
    camera.position.set(0, 2, 8);
    renderer.render(scene(), camera);
    console.log(version, 'WebGL 2', renderer.capabilities.isWebGL2, 'programs',
                renderer.info.programs.length, 'error', context.getError());
    for (const reason of [...failed].sort())
        console.log('  ' + reason);
}
